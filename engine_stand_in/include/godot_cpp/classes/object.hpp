#pragma once

// The engine's Object: instance id, class name and class tests, metadata, script, dynamic
// property access and calls, notifications and signal connections.
//
// get/set/call look first at the attached script (a stand-in script stub, see
// stand_in/script_stub.hpp), then at the properties and bound methods of the object's classes in
// the class database. A missing property reads as nil, a missing method answers nil; neither
// prints.

#include <godot_cpp/classes/global_constants.hpp>
#include <godot_cpp/classes/wrapped.hpp>
#include <godot_cpp/core/object_id.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/callable.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/typed_array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <stand_in/engine_calls.hpp>

#include <cstdint>

namespace godot {

namespace internal {
struct ObjectExtras;
}
namespace stand_in {
class ScriptStub;
}

class Object : public Wrapped {
	friend class Wrapped;
	friend class ClassDB;

	uint64_t _instance_id = 0;
	uint64_t _notifications_received = 0; // bit n: notification n (< 64) was delivered
	internal::ObjectExtras *_extras = nullptr; // metadata, script, connections; made on first use

	internal::ObjectExtras &_get_extras();

public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
		NOTIFICATION_EXTENSION_RELOADED = 2,
	};

	enum ConnectFlags {
		CONNECT_DEFERRED = 1,
		CONNECT_PERSIST = 2,
		CONNECT_ONE_SHOT = 4,
		CONNECT_REFERENCE_COUNTED = 8,
		CONNECT_APPEND_SOURCE_OBJECT = 16,
	};

	typedef Object self_type;
	static constexpr bool _gde_is_extension_class = false;

	static const StringName &get_class_static() {
		static const StringName string_name = StringName("Object");
		return string_name;
	}
	static const StringName &get_parent_class_static() {
		static const StringName empty;
		return empty;
	}
	static const internal::ClassIdentity *_gde_class_identity() {
		static const internal::ClassIdentity identity{ &Object::get_class_static, nullptr };
		return &identity;
	}
	static void (*_get_bind_methods())() { return &Object::_bind_methods; }
	static void (Wrapped::*_get_notification())(int) {
		return static_cast<void (Wrapped::*)(int)>(&Object::_notification);
	}
	static void _gde_notify_chain(Wrapped *, int32_t, bool) {}
	static void initialize_class() {}
	static internal::InstanceFree _gde_instance_free() { return &internal::free_engine_instance<Object>; }

	Object() :
			Object(false) {}
	~Object() override;

	uint64_t get_instance_id() const {
		GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
		return _instance_id;
	}
	String get_class() const;
	bool is_class(const String &p_class) const;

	// godot-cpp copies the class name, asks for its tag, casts, and then finds the cast object's
	// binding: five engine calls for a cast that succeeds, four for one that fails.
	template <typename T>
	static T *cast_to(Object *p_object) {
		if (p_object == nullptr) {
			return nullptr;
		}
		// godot-cpp 4.7 asks p_object->is_class(T::get_class_static()): a String made of the class
		// name and freed around one call.
		stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME, 2);
		stand_in::crossing::count_engine_call(stand_in::EngineCallKind::CAST);
		return dynamic_cast<T *>(p_object);
	}
	template <typename T>
	static const T *cast_to(const Object *p_object) {
		return cast_to<T>(const_cast<Object *>(p_object));
	}

	// A missing entry read with a nil default prints the engine's error and answers nil.
	Variant get_meta(const StringName &p_name, const Variant &p_default = Variant()) const;
	bool has_meta(const StringName &p_name) const;
	// A nil value removes the entry; a new entry needs a valid identifier as its name.
	void set_meta(const StringName &p_name, const Variant &p_value);
	void remove_meta(const StringName &p_name);

	// Nil when no script is attached.
	Variant get_script() const;
	// Nil detaches; so does a null object, which get_script() then answers (not nil). Any live
	// object is accepted as a script (a stand-in script stub gives the object the stub's
	// properties and methods).
	void set_script(const Variant &p_script);

	Variant get(const StringName &p_property) const;
	void set(const StringName &p_property, const Variant &p_value);

	template <typename... Args>
	Variant call(const StringName &p_method, const Args &...p_args) {
		const Variant args[sizeof...(Args) + 1] = { Variant(p_args)..., Variant() };
		const Variant *argptrs[sizeof...(Args) + 1];
		for (size_t i = 0; i < sizeof...(Args); i++) {
			argptrs[i] = &args[i];
		}
		return _call_dynamic(p_method, argptrs, int(sizeof...(Args)));
	}
	Variant callv(const StringName &p_method, const Array &p_arg_array);
	bool has_method(const StringName &p_method) const;

	void notification(int32_t p_what, bool p_reversed = false);

	Error connect(const StringName &p_signal, const Callable &p_callable, uint32_t p_flags = 0);
	void disconnect(const StringName &p_signal, const Callable &p_callable);
	TypedArray<Dictionary> get_signal_connection_list(const StringName &p_signal) const;

	// Stand-in internals, public for the stand-in's own parts.
	Variant _call_dynamic(const StringName &p_method, const Variant **p_args, int p_argcount);
	bool _has_received_notification(int32_t p_what) const;
	const stand_in::ScriptStub *_get_script_stub() const;

protected:
	explicit Object(bool p_ref_counted);

	static void _bind_methods() {}
	void _notification(int) {}
};

} // namespace godot

#include <godot_cpp/core/object.hpp>
