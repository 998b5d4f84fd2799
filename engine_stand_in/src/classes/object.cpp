/*
 * Gives each Object its instance id, metadata, script, signal connections and calls by name. The
 * constructor enters the object in a mutex-guarded registry that ObjectDB::get_instance searches,
 * and the destructor takes it out again. Metadata, script data and connections sit in
 * ObjectExtras, which is allocated on first need, so readers treat a null _extras as empty.
 * Lookups by name try the attached script first and the class tables second; class property
 * accessors and callv both run through _call_dynamic into call_method.
 */
#include "godot_cpp/classes/object.hpp"
#include <stand_in/engine_calls.hpp>

#include "../core/object_internals.hpp"
#include "godot_cpp/core/class_db.hpp"
#include "godot_cpp/core/error_macros.hpp"
#include "godot_cpp/core/object.hpp"
#include "stand_in/class_database.hpp"
#include "stand_in/script_stub.hpp"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace godot {

namespace internal {

struct ObjectExtras {
	struct Connection {
		StringName signal;
		Callable callable;
		uint32_t flags = 0;
	};

	// Names are unique here because set_meta overwrites an existing entry; new names go to the
	// end.
	std::vector<std::pair<StringName, Variant>> metadata;
	Variant script;
	const stand_in::ScriptStub *script_stub = nullptr; // kept alive by `script`
	// This object's own copy of the script's properties, taken when the script is attached. A
	// property added to the script later does not reach it.
	std::vector<std::pair<StringName, Variant>> script_values;
	std::vector<Connection> connections;
};

namespace {

struct ObjectRegistry {
	std::mutex mutex;
	// Holds plain pointers and owns nothing; an entry lasts from the Object constructor to the
	// destructor.
	std::unordered_map<uint64_t, Object *> objects;
	// Starts at 1, so id 0 is never handed out and looking it up answers null.
	std::atomic<uint64_t> next_id{ 1 };
};

// Never destroyed: objects freed during static destruction still unregister.
ObjectRegistry &object_registry() {
	static ObjectRegistry *registry = new ObjectRegistry;
	return *registry;
}

// Linear search by name that answers end() when nothing matches. As a template it yields a const
// or a mutable iterator to suit the list, so getters and setters share it.
template <typename Entries>
auto find_entry(Entries &p_entries, const StringName &p_name) {
	auto it = p_entries.begin();
	while (it != p_entries.end() && it->first != p_name) {
		++it;
	}
	return it;
}

// The engine's rule for metadata names: ASCII letters, digits and '_', not starting with a digit.
bool is_valid_ascii_identifier(const String &p_text) {
	const int64_t length = p_text.length();
	if (length == 0) {
		return false;
	}
	for (int64_t i = 0; i < length; i++) {
		const char32_t c = p_text[i];
		const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
		const bool digit = c >= '0' && c <= '9';
		if (!letter && !(digit && i > 0)) {
			return false;
		}
	}
	return true;
}

} // namespace

// The result is built from a C string, so it stops at the first NUL in the text. The UTF-8 buffer
// is a temporary that lives just long enough for the copy.
std::string to_std_string(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

std::string to_std_string(const StringName &p_name) {
	return to_std_string(String(p_name));
}

uint64_t register_instance(Object *p_object, bool p_ref_counted) {
	ObjectRegistry &registry = object_registry();
	// Relaxed order is enough: the counter only has to give distinct numbers, and the mutex below
	// orders access to the map.
	uint64_t id = registry.next_id.fetch_add(1, std::memory_order_relaxed);
	if (p_ref_counted) {
		// The flag becomes part of the id, so the map key, the stored _instance_id and later
		// lookups must all carry it.
		id |= ObjectID::REF_COUNTED_BIT;
	}
	std::lock_guard lock(registry.mutex);
	registry.objects.emplace(id, p_object);
	return id;
}

void unregister_instance(uint64_t p_id) {
	ObjectRegistry &registry = object_registry();
	std::lock_guard lock(registry.mutex);
	registry.objects.erase(p_id);
}

// Runs a method by name, with the script's methods hiding class methods of the same name. r_error
// is reset first, so a caller may pass it uninitialised.
Variant call_method(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) {
	r_error = { GDEXTENSION_CALL_OK, 0, 0 };
	if (p_object == nullptr) {
		r_error.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
		return Variant();
	}
	if (const stand_in::ScriptStub *script = p_object->_get_script_stub()) {
		if (const stand_in::ScriptStub::ScriptMethod *method = script->find_method(p_method)) {
			// A wrong argument count ends the call here and does not fall back to a class method
			// of that name. With argument_count 3 and two arguments given, the error is
			// TOO_FEW_ARGUMENTS and expected is 3; a count of -1 skips the check.
			if (method->argument_count >= 0 && p_argcount != method->argument_count) {
				r_error.error = p_argcount > method->argument_count ? GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS : GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS;
				r_error.expected = method->argument_count;
				return Variant();
			}
			std::vector<Variant> args;
			args.reserve(size_t(p_argcount));
			for (int i = 0; i < p_argcount; i++) {
				args.push_back(*p_args[i]);
			}
			return method->body(*p_object, args);
		}
	}
	MethodBind *bind = find_method_bind(p_object, p_method);
	if (bind == nullptr) {
		r_error.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	return bind->call(p_object, p_args, p_argcount, r_error);
}

} // namespace internal

Object *ObjectDB::get_instance(uint64_t p_object_id) {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	internal::ObjectRegistry &registry = internal::object_registry();
	std::lock_guard lock(registry.mutex);
	// The lock covers the lookup only and does not keep the object alive once the pointer is
	// answered.
	auto it = registry.objects.find(p_object_id);
	return _engine_call.answer(it == registry.objects.end() ? nullptr : it->second);
}

Object::Object(bool p_ref_counted) {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::CLASS_METHOD);
	const stand_in::crossing::EngineSide engine_side;
	// Runs before the constructors of derived classes, so the id already resolves while they
	// execute.
	_instance_id = internal::register_instance(this, p_ref_counted);
}

Object::~Object() {
	const stand_in::crossing::EngineSide engine_side;
	// Unregister before freeing the extras: deleting them releases the script and the stored
	// values, and by then the id must no longer lead to this object.
	internal::unregister_instance(_instance_id);
	delete _extras;
}

internal::ObjectExtras &Object::_get_extras() {
	if (_extras == nullptr) {
		_extras = new internal::ObjectExtras;
	}
	return *_extras;
}

String Object::get_class() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	return String(_gde_get_identity()->name());
}

bool Object::is_class(const String &p_class) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Starts at the object's own class and climbs to its ancestors, so a class counts as itself.
	for (const internal::ClassIdentity *identity = _gde_get_identity(); identity != nullptr; identity = identity->parent) {
		if (identity->name() == p_class) {
			return true;
		}
	}
	return false;
}

Variant Object::get_meta(const StringName &p_name, const Variant &p_default) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	if (_extras != nullptr) {
		auto it = internal::find_entry(_extras->metadata, p_name);
		if (it != _extras->metadata.end()) {
			return it->second;
		}
	}
	// A nil default cannot be told from no default, so a missing key then prints an error and
	// answers nil.
	if (p_default.get_type() != Variant::NIL) {
		return p_default;
	}
	const std::string message = "The object does not have any 'meta' values with the key '" + internal::to_std_string(p_name) + "'.";
	ERR_FAIL_V_MSG(Variant(), message.c_str());
}

bool Object::has_meta(const StringName &p_name) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return _extras != nullptr && internal::find_entry(_extras->metadata, p_name) != _extras->metadata.end();
}

void Object::set_meta(const StringName &p_name, const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Storing nil means removal, so no metadata entry ever holds nil and has_meta turns false
	// afterwards.
	if (p_value.get_type() == Variant::NIL) {
		remove_meta(p_name);
		return;
	}
	internal::ObjectExtras &extras = _get_extras();
	auto it = internal::find_entry(extras.metadata, p_name);
	if (it != extras.metadata.end()) {
		it->second = p_value;
		return;
	}
	// The name is checked only when a new entry is about to be made; an entry already in the list
	// passed this check earlier. For example "a1" is accepted, while "1a" and the empty name are
	// refused.
	const std::string message = "Invalid metadata identifier: '" + internal::to_std_string(p_name) + "'.";
	ERR_FAIL_COND_MSG(!internal::is_valid_ascii_identifier(String(p_name)), message.c_str());
	extras.metadata.emplace_back(p_name, p_value);
}

void Object::remove_meta(const StringName &p_name) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	if (_extras == nullptr) {
		return;
	}
	auto it = internal::find_entry(_extras->metadata, p_name);
	if (it != _extras->metadata.end()) {
		_extras->metadata.erase(it);
	}
}

Variant Object::get_script() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	return _extras != nullptr ? _extras->script : Variant();
}

// As the engine does, the value is kept as given: nil detaches and reads back as nil, a null
// object detaches too but reads back as that null object.
void Object::set_script(const Variant &p_script) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Three cases follow: nil or a null object detaches, a live object attaches, and anything
	// else, such as an integer, is refused with the old script left in place.
	const bool detaches = p_script.get_type() == Variant::NIL || (p_script.get_type() == Variant::OBJECT && p_script.operator Object *() == nullptr);
	Object *script = p_script.get_type() == Variant::OBJECT ? p_script.get_validated_object() : nullptr;
	ERR_FAIL_COND_MSG(!detaches && script == nullptr, "Cannot set object script. Parameter should be null or a reference to a valid script.");
	// Nothing to detach, so no extras are allocated. A null object does go on, because it has to
	// be stored to read back.
	if (_extras == nullptr && p_script.get_type() == Variant::NIL) {
		return;
	}
	internal::ObjectExtras &extras = _get_extras();
	// Attaching the script that is already there changes nothing, so values the object has set
	// since then survive.
	if (extras.script == p_script) {
		return;
	}
	extras.script = p_script;
	// A script object that is not a ScriptStub is still stored and readable through get_script,
	// but brings no properties or methods.
	extras.script_stub = script != nullptr ? Object::cast_to<stand_in::ScriptStub>(script) : nullptr;
	// Values of the previous script are dropped even when the new one has a property of the same
	// name.
	extras.script_values.clear();
	if (extras.script_stub != nullptr) {
		extras.script_values = extras.script_stub->get_properties();
	}
}

Variant Object::get(const StringName &p_property) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	if (_extras != nullptr) {
		auto it = internal::find_entry(_extras->script_values, p_property);
		if (it != _extras->script_values.end()) {
			return it->second;
		}
	}
	internal::PropertyAccessors accessors;
	if (internal::find_property(this, p_property, accessors) && !accessors.getter.is_empty()) {
		// The getter is called by name, so a script method with the getter's name runs in its
		// place. The cast is needed because _call_dynamic is not const.
		return const_cast<Object *>(this)->_call_dynamic(accessors.getter, nullptr, 0);
	}
	return Variant();
}

void Object::set(const StringName &p_property, const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	if (_extras != nullptr) {
		auto it = internal::find_entry(_extras->script_values, p_property);
		if (it != _extras->script_values.end()) {
			it->second = p_value;
			return;
		}
	}
	// A name that neither the script nor the class knows, or a property without a setter, is
	// ignored silently.
	internal::PropertyAccessors accessors;
	if (internal::find_property(this, p_property, accessors) && !accessors.setter.is_empty()) {
		const Variant *args[1] = { &p_value };
		_call_dynamic(accessors.setter, args, 1);
	}
}

Variant Object::_call_dynamic(const StringName &p_method, const Variant **p_args, int p_argcount) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// The call error ends here: a failed call looks to the caller like one that answered nil.
	GDExtensionCallError error;
	return internal::call_method(this, p_method, p_args, p_argcount, error);
}

Variant Object::callv(const StringName &p_method, const Array &p_arg_array) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	const int64_t count = p_arg_array.size();
	std::vector<Variant> args;
	std::vector<const Variant *> argptrs;
	args.reserve(size_t(count));
	for (int64_t i = 0; i < count; i++) {
		args.push_back(p_arg_array[i]);
	}
	// Pointers are taken only after args is complete, since a growing vector could move its
	// elements and leave earlier pointers dangling.
	for (const Variant &arg : args) {
		argptrs.push_back(&arg);
	}
	return _call_dynamic(p_method, argptrs.data(), int(count));
}

const stand_in::ScriptStub *Object::_get_script_stub() const {
	return _extras != nullptr ? _extras->script_stub : nullptr;
}

bool Object::has_method(const StringName &p_method) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Same order as call_method, so a true answer means that a call by this name finds something
	// to run.
	if (_get_script_stub() != nullptr && _get_script_stub()->find_method(p_method) != nullptr) {
		return true;
	}
	return internal::find_method_bind(this, p_method) != nullptr;
}

void Object::notification(int32_t p_what, bool p_reversed) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// One bit per notification number, so only 0 to 63 can be remembered; number 13, for example,
	// sets bit 13. Numbers outside that range are still delivered below, but
	// _has_received_notification answers false for them.
	if (p_what >= 0 && p_what < 64) {
		_notifications_received |= uint64_t(1) << p_what;
	}
	_notificationv(p_what, p_reversed);
}

bool Object::_has_received_notification(int32_t p_what) const {
	return p_what >= 0 && p_what < 64 && (_notifications_received & (uint64_t(1) << p_what)) != 0;
}

Error Object::connect(const StringName &p_signal, const Callable &p_callable, uint32_t p_flags) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	internal::ObjectExtras &extras = _get_extras();
	for (const internal::ObjectExtras::Connection &connection : extras.connections) {
		// The flags play no part in the comparison: the same signal and callable with other flags
		// is still a duplicate and is refused.
		if (connection.signal == p_signal && connection.callable == p_callable) {
			const std::string message = "Signal '" + internal::to_std_string(p_signal) + "' is already connected to given callable '" + internal::to_std_string(p_callable.get_method()) + "' in that object.";
			ERR_FAIL_V_MSG(ERR_INVALID_PARAMETER, message.c_str());
		}
	}
	extras.connections.push_back({ p_signal, p_callable, p_flags });
	return OK;
}

void Object::disconnect(const StringName &p_signal, const Callable &p_callable) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	if (_extras == nullptr) {
		return;
	}
	std::vector<internal::ObjectExtras::Connection> &connections = _extras->connections;
	for (auto it = connections.begin(); it != connections.end(); ++it) {
		// connect keeps each pair unique, so removing the first match is enough. A pair that is
		// not connected is ignored without a message.
		if (it->signal == p_signal && it->callable == p_callable) {
			connections.erase(it);
			return;
		}
	}
}

TypedArray<Dictionary> Object::get_signal_connection_list(const StringName &p_signal) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	TypedArray<Dictionary> list;
	if (_extras == nullptr) {
		return list;
	}
	// Entries come out in the order they were connected; a signal without connections gives an
	// empty list.
	for (const internal::ObjectExtras::Connection &connection : _extras->connections) {
		if (connection.signal != p_signal) {
			continue;
		}
		Dictionary entry;
		entry["signal"] = connection.signal;
		entry["callable"] = connection.callable;
		entry["flags"] = int64_t(connection.flags);
		list.push_back(entry);
	}
	return list;
}

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Object);

} // namespace godot

namespace godot::stand_in {

// Counts every registered Object, reference-counted or not, so a test can compare the number
// before and after to find objects left alive.
std::size_t live_object_count() {
	internal::ObjectRegistry &registry = internal::object_registry();
	std::lock_guard lock(registry.mutex);
	return registry.objects.size();
}

bool has_received_notification(const Object *p_object, int32_t p_what) {
	return p_object != nullptr && p_object->_has_received_notification(p_what);
}

} // namespace godot::stand_in
