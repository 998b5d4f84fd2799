/*
 * Keeps the registry of engine and extension classes with their methods, properties, signals and
 * constants, all in one database behind one recursive mutex. Engine classes queue a registrar, and
 * the first locked access runs those waiting; extension classes are registered under the library
 * and level that a RegistrationScope sets for the current thread. A class must be registered after
 * its parent and before anything is bound to it. Lookups on an object follow its identity chain,
 * while the stand_in functions give tests copies of the records and of the event log.
 */
#include "godot_cpp/core/class_db.hpp"

#include "godot_cpp/core/error_macros.hpp"
#include "object_internals.hpp"
#include "stand_in/class_database.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace godot {

namespace {

// The accessors are kept as method names, which find_property hands out for the caller to resolve.
struct PropertyEntry {
	PropertyInfo info;
	StringName setter;
	StringName getter;
};

struct ConstantEntry {
	StringName enum_name;
	StringName name;
	GDExtensionInt value = 0;
};

// The library and level are filled in only for extension classes. An engine class keeps the
// defaults, a null library and the core level.
struct ClassEntry {
	internal::ClassRegistration registration;
	GDExtensionClassLibraryPtr library = nullptr;
	GDExtensionInitializationLevel level = GDEXTENSION_INITIALIZATION_CORE;
	std::vector<std::unique_ptr<MethodBind>> methods; // binding order
	// Borrows the pointers that the methods vector owns; bind_methodfi fills both together.
	std::unordered_map<StringName, MethodBind *> method_map;
	std::vector<PropertyEntry> properties;
	std::vector<MethodInfo> signals;
	std::vector<ConstantEntry> constants;
};

struct Database {
	// Recursive because functions that hold the lock call others that take it: a registrar run by
	// lock_database may itself enter _register_class.
	std::recursive_mutex mutex;
	std::unordered_map<StringName, std::unique_ptr<ClassEntry>> classes;
	std::vector<StringName> order; // registered classes, registration order
	std::vector<stand_in::ClassEvent> events;
	std::vector<void (*)()> pending_engine_classes;
};

// Never destroyed: class names and method binds stay valid during static destruction.
Database &database() {
	static Database *db = new Database;
	return *db;
}

// Registers the engine classes whose source files were linked in, before any lookup.
std::unique_lock<std::recursive_mutex> lock_database() {
	Database &db = database();
	std::unique_lock lock(db.mutex);
	// Each registrar is popped before it runs, so a nested lock_database does not run it again. If
	// A and then B are pending, B is popped first, but when it reaches _register_class the lock
	// taken there runs A before B is entered.
	while (!db.pending_engine_classes.empty()) {
		void (*register_class)() = db.pending_engine_classes.back();
		db.pending_engine_classes.pop_back();
		register_class();
	}
	return lock;
}

// Takes no lock itself, so the caller must hold the database lock for as long as it uses the
// entry.
ClassEntry *find_entry(const StringName &p_class) {
	Database &db = database();
	auto it = db.classes.find(p_class);
	return it == db.classes.end() ? nullptr : it->second.get();
}

// Being thread-local, these let two threads register for different libraries without mixing up the
// owners.
thread_local GDExtensionClassLibraryPtr current_library = nullptr;
thread_local GDExtensionInitializationLevel current_level = GDEXTENSION_INITIALIZATION_SCENE;

void record_event(stand_in::ClassEventKind p_kind, const ClassEntry &p_entry) {
	// Engine classes leave no events, so the log shows only what extensions registered and
	// unregistered.
	if (p_entry.registration.is_extension) {
		database().events.push_back({ p_kind, internal::to_std_string(p_entry.registration.name), p_entry.library, p_entry.level });
	}
}

void unregister_entry(const StringName &p_class) {
	Database &db = database();
	auto it = db.classes.find(p_class);
	if (it == db.classes.end()) {
		return;
	}
	// The event is recorded while the entry still exists, because its name, library and level are
	// read from it.
	record_event(stand_in::ClassEventKind::UNREGISTERED, *it->second);
	if (it->second->registration.reset_initialization != nullptr) {
		it->second->registration.reset_initialization();
	}
	// This destroys the class's method binds too, so pointers obtained from get_method or
	// find_method_bind for them must not be used afterwards.
	db.classes.erase(it);
	// The order list must name exactly the classes in the map, since unregister_library_classes
	// looks each name up with at(), which throws on a missing key.
	db.order.erase(std::remove(db.order.begin(), db.order.end(), p_class), db.order.end());
}

// Unregisters a library's classes of one level (all levels when p_level is MAX), newest first.
void unregister_library_classes(GDExtensionClassLibraryPtr p_library, GDExtensionInitializationLevel p_level) {
	Database &db = database();
	// Names are copied out first because unregister_entry erases from the order list, which would
	// invalidate the iterators of the loop below.
	std::vector<StringName> doomed;
	// A parent is always registered before its subclasses, so going backwards removes subclasses
	// first. If B derives from A, B is removed and then A.
	for (auto it = db.order.rbegin(); it != db.order.rend(); ++it) {
		const ClassEntry &entry = *db.classes.at(*it);
		if (entry.registration.is_extension && entry.library == p_library && (p_level == GDEXTENSION_MAX_INITIALIZATION_LEVEL || entry.level == p_level)) {
			doomed.push_back(*it);
		}
	}
	for (const StringName &name : doomed) {
		unregister_entry(name);
	}
}

// Index -1 describes the return value, as describe_method uses it. A null name gives a record with
// an empty name.
stand_in::ArgumentRecord describe_argument(const MethodBind &p_bind, int p_index, const StringName *p_name) {
	const PropertyInfo info = p_bind.get_argument_info(p_index);
	stand_in::ArgumentRecord record;
	record.name = p_name != nullptr ? internal::to_std_string(*p_name) : std::string();
	record.type = info.type;
	record.class_name = internal::to_std_string(info.class_name);
	record.hint = info.hint;
	record.hint_string = internal::to_std_string(info.hint_string);
	record.metadata = p_bind.get_argument_metadata(p_index);
	record.usage = info.usage;
	return record;
}

stand_in::MethodRecord describe_method(const MethodBind &p_bind) {
	stand_in::MethodRecord record;
	record.name = internal::to_std_string(p_bind.get_name());
	const std::vector<StringName> &names = p_bind.get_argument_names();
	for (int i = 0; i < p_bind.get_argument_count(); i++) {
		// A definition may name fewer arguments than the method takes. With three arguments and
		// two names, the third is recorded without a name.
		record.arguments.push_back(describe_argument(p_bind, i, size_t(i) < names.size() ? &names[size_t(i)] : nullptr));
	}
	record.has_return = p_bind.has_return();
	record.return_value = describe_argument(p_bind, -1, nullptr);
	record.is_const = p_bind.is_const();
	record.is_vararg = p_bind.is_vararg();
	record.is_static = p_bind.is_static();
	record.flags = p_bind.get_hint_flags();
	record.default_arguments = p_bind.get_default_arguments();
	return record;
}

stand_in::ClassRecord describe_class(const ClassEntry &p_entry) {
	stand_in::ClassRecord record;
	const internal::ClassRegistration &registration = p_entry.registration;
	record.name = internal::to_std_string(registration.name);
	record.parent = internal::to_std_string(registration.parent);
	record.is_extension = registration.is_extension;
	record.is_virtual = registration.is_virtual;
	record.is_abstract = registration.is_abstract;
	record.is_exposed = registration.is_exposed;
	record.is_runtime = registration.is_runtime;
	record.library = p_entry.library;
	record.level = p_entry.level;
	for (const std::unique_ptr<MethodBind> &bind : p_entry.methods) {
		record.methods.push_back(describe_method(*bind));
	}
	for (const PropertyEntry &property : p_entry.properties) {
		record.properties.push_back(internal::to_std_string(property.info.name));
	}
	for (const MethodInfo &signal : p_entry.signals) {
		record.signals.push_back(internal::to_std_string(signal.name));
	}
	for (const ConstantEntry &constant : p_entry.constants) {
		record.constants.push_back(internal::to_std_string(constant.name));
		const std::string enum_name = internal::to_std_string(constant.enum_name);
		// Every constant is listed, but each enum once and in order of first use. Two constants of
		// one enum and one without an enum give three constants and one enum.
		if (!enum_name.empty() && std::find(record.enums.begin(), record.enums.end(), enum_name) == record.enums.end()) {
			record.enums.push_back(enum_name);
		}
	}
	return record;
}

} // namespace

bool internal::add_engine_class_registrar(void (*p_register)()) {
	Database &db = database();
	// Locks the mutex directly rather than through lock_database, so queueing a registrar does not
	// run those already waiting.
	std::lock_guard lock(db.mutex);
	db.pending_engine_classes.push_back(p_register);
	return true;
}

// Saves the values in force and restores them on destruction, so scopes can nest. A scope must end
// on the thread that began it, because the values are thread-local.
internal::RegistrationScope::RegistrationScope(GDExtensionClassLibraryPtr p_library, GDExtensionInitializationLevel p_level) :
		previous_library(current_library), previous_level(current_level) {
	current_library = p_library;
	current_level = p_level;
}

internal::RegistrationScope::~RegistrationScope() {
	current_library = previous_library;
	current_level = previous_level;
}

GDExtensionClassLibraryPtr internal::registering_library() {
	return current_library;
}

GDExtensionInitializationLevel internal::registering_level() {
	return current_level;
}

bool ClassDB::_register_class(const internal::ClassRegistration &p_registration) {
	auto lock = lock_database();
	Database &db = database();
	const std::string name = internal::to_std_string(p_registration.name);
	if (find_entry(p_registration.name) != nullptr) {
		if (!p_registration.is_extension) {
			return false; // an engine class made known twice
		}
		const std::string message = "Attempt to register extension class '" + name + "', which appears to be already registered.";
		ERR_FAIL_V_MSG(false, message.c_str());
	}
	// A class without a parent name is accepted as a root. Any other needs its parent's entry
	// first, which gives the order that unregistering relies on.
	if (!p_registration.parent.is_empty() && find_entry(p_registration.parent) == nullptr) {
		const std::string message = "Attempt to register an extension class '" + name + "' using non-existing parent class '" + internal::to_std_string(p_registration.parent) + "'.";
		ERR_FAIL_V_MSG(false, message.c_str());
	}
	auto entry = std::make_unique<ClassEntry>();
	entry->registration = p_registration;
	if (p_registration.is_extension) {
		entry->library = current_library;
		entry->level = current_level;
	}
	// Must come before the move below, which leaves the entry pointer null.
	record_event(stand_in::ClassEventKind::REGISTERED, *entry);
	db.classes.emplace(p_registration.name, std::move(entry));
	db.order.push_back(p_registration.name);
	// The hook runs last because bind_methodfi looks the class up and would fail if the entry were
	// not in the map yet.
	if (p_registration.bind_engine_methods != nullptr) {
		p_registration.bind_engine_methods();
	}
	return true;
}

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_definition, const Variant *p_defaults, int p_default_count) {
	// Takes ownership at once, so each failed check below deletes the bind and the caller's
	// pointer with it. After a null result the caller must not use p_bind.
	std::unique_ptr<MethodBind> bind(p_bind);
	auto lock = lock_database();
	const StringName &instance_class = bind->get_instance_class();
	const std::string class_text = internal::to_std_string(instance_class);
	const std::string method_text = internal::to_std_string(p_definition.name);
	ClassEntry *entry = find_entry(instance_class);
	if (entry == nullptr) {
		const std::string message = "Class '" + class_text + "' doesn't exist.";
		ERR_FAIL_V_MSG(nullptr, message.c_str());
	}
	// Only this class's own methods are checked, so a subclass may bind a name that its parent has
	// already bound.
	if (entry->method_map.count(p_definition.name) != 0) {
		const std::string message = "Binding duplicate method: " + class_text + "::" + method_text + ".";
		ERR_FAIL_V_MSG(nullptr, message.c_str());
	}
	// Fewer names than arguments are allowed, more are not: for a method with two arguments, one
	// name passes and three are refused.
	if (int(p_definition.args.size()) > bind->get_argument_count()) {
		const std::string message = "Method '" + class_text + "::" + method_text + "()' definition has more arguments than the actual method.";
		ERR_FAIL_V_MSG(nullptr, message.c_str());
	}
	if (p_default_count > bind->get_argument_count()) {
		const std::string message = "Method '" + class_text + "::" + method_text + "()' has more default arguments than arguments.";
		ERR_FAIL_V_MSG(nullptr, message.c_str());
	}
	bind->set_name(p_definition.name);
	bind->set_hint_flags(p_flags);
	bind->set_argument_names(p_definition.args);
	bind->set_default_arguments(std::vector<Variant>(p_defaults, p_defaults + p_default_count));
	// The raw pointer is taken before the move. It stays valid when the vector grows, because only
	// the owning pointers move and not the binds.
	MethodBind *result = bind.get();
	entry->method_map.emplace(p_definition.name, result);
	entry->methods.push_back(std::move(bind));
	return result;
}

void ClassDB::add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int) {
	auto lock = lock_database();
	ClassEntry *entry = find_entry(p_class);
	ERR_FAIL_NULL_MSG(entry, "Trying to add a property to a class that is not registered.");
	entry->properties.push_back({ p_pinfo, p_setter, p_getter });
}

void ClassDB::add_signal(const StringName &p_class, const MethodInfo &p_signal) {
	auto lock = lock_database();
	ClassEntry *entry = find_entry(p_class);
	ERR_FAIL_NULL_MSG(entry, "Trying to add a signal to a class that is not registered.");
	entry->signals.push_back(p_signal);
}

void ClassDB::bind_integer_constant(const StringName &p_class_name, const StringName &p_enum_name, const StringName &p_constant_name, GDExtensionInt p_constant_value, bool) {
	auto lock = lock_database();
	ClassEntry *entry = find_entry(p_class_name);
	ERR_FAIL_NULL_MSG(entry, "Trying to add a constant to a class that is not registered.");
	entry->constants.push_back({ p_enum_name, p_constant_name, p_constant_value });
}

MethodBind *ClassDB::get_method(const StringName &p_class, const StringName &p_method) {
	auto lock = lock_database();
	// The search climbs by parent name from the class itself, so a subclass's method hides its
	// parent's. It ends at the first name that has no entry.
	for (ClassEntry *entry = find_entry(p_class); entry != nullptr; entry = find_entry(entry->registration.parent)) {
		auto it = entry->method_map.find(p_method);
		if (it != entry->method_map.end()) {
			return it->second;
		}
	}
	return nullptr;
}

void ClassDB::initialize(GDExtensionInitializationLevel) {
	// Classes are complete once registered; nothing further happens per level.
}

void ClassDB::deinitialize(GDExtensionInitializationLevel p_level) {
	auto lock = lock_database();
	// Works on the library of the current thread's RegistrationScope, so the scope must be active
	// here just as it was during registration.
	unregister_library_classes(current_library, p_level);
}

MethodBind *internal::find_method_bind(const Object *p_object, const StringName &p_method) {
	auto lock = lock_database();
	// Climbs the object's identity chain instead of the registered parent names. A class without
	// an entry is skipped and the search goes on to its parent, whereas get_method would stop
	// there.
	for (const ClassIdentity *identity = p_object->_gde_get_identity(); identity != nullptr; identity = identity->parent) {
		if (ClassEntry *entry = find_entry(identity->name())) {
			auto it = entry->method_map.find(p_method);
			if (it != entry->method_map.end()) {
				return it->second;
			}
		}
	}
	return nullptr;
}

bool internal::find_property(const Object *p_object, const StringName &p_property, PropertyAccessors &r_accessors) {
	auto lock = lock_database();
	for (const ClassIdentity *identity = p_object->_gde_get_identity(); identity != nullptr; identity = identity->parent) {
		if (ClassEntry *entry = find_entry(identity->name())) {
			// The nearest class that has the property wins, and within a class the first one
			// added. When nothing matches, r_accessors is left as it was.
			for (const PropertyEntry &property : entry->properties) {
				if (property.info.name == p_property) {
					r_accessors = { property.setter, property.getter };
					return true;
				}
			}
		}
	}
	return false;
}

namespace stand_in {

bool class_exists(const std::string &p_class) {
	auto lock = lock_database();
	return find_entry(StringName(p_class.c_str())) != nullptr;
}

std::optional<ClassRecord> find_class(const std::string &p_class) {
	auto lock = lock_database();
	const ClassEntry *entry = find_entry(StringName(p_class.c_str()));
	if (entry == nullptr) {
		return std::nullopt;
	}
	// The record is a copy, so it remains usable after the lock is released and the class is
	// unregistered.
	return describe_class(*entry);
}

std::vector<std::string> class_list() {
	auto lock = lock_database();
	std::vector<std::string> names;
	// Read from the order list because the map has no dependable order.
	for (const StringName &name : database().order) {
		names.push_back(internal::to_std_string(name));
	}
	return names;
}

std::vector<ClassEvent> class_events() {
	auto lock = lock_database();
	// Unregistering adds an event and removes none, so a class that came and went shows up twice.
	return database().events;
}

Object *instantiate(const std::string &p_class, bool p_notify_postinitialize) {
	GDExtensionClassCreateInstance2 create = nullptr;
	void *userdata = nullptr;
	{
		// The callback and its data are copied out under the lock, which is released before the
		// call, so the object's constructor does not run with the database locked.
		auto lock = lock_database();
		const ClassEntry *entry = find_entry(StringName(p_class.c_str()));
		// An unknown, abstract or virtual class gives null, as does one registered without a
		// create callback.
		if (entry == nullptr || entry->registration.is_abstract || entry->registration.is_virtual) {
			return nullptr;
		}
		create = entry->registration.create;
		userdata = entry->registration.class_userdata;
	}
	if (create == nullptr) {
		return nullptr;
	}
	// The create callback answers the engine object; in the stand-in that is the instance itself.
	return static_cast<Object *>(static_cast<Wrapped *>(create(userdata, p_notify_postinitialize)));
}

Variant call_method(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) {
	return internal::call_method(p_object, p_method, p_args, p_argcount, r_error);
}

} // namespace stand_in

void internal::unregister_all_classes_of(GDExtensionClassLibraryPtr p_library) {
	auto lock = lock_database();
	// The maximum level acts as a wildcard here. Unlike deinitialize, this takes the library as an
	// argument and needs no RegistrationScope.
	unregister_library_classes(p_library, GDEXTENSION_MAX_INITIALIZATION_LEVEL);
}

} // namespace godot
