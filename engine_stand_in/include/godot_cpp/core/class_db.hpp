#pragma once

// The class database as godot-cpp exposes it to an extension: registering classes, binding
// methods (D_METHOD argument names, DEFVAL trailing defaults), properties, signals and constants.
//
// The stand-in keeps one database for the whole process, as the engine does, and remembers for
// each extension class the library (entry) and initialization level that registered it, so that
// unloading one library at a level unregisters only that library's classes of that level, in the
// reverse of their registration order.

#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/method_bind.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/core/property_info.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace godot {

struct MethodDefinition {
	StringName name;
	std::vector<StringName> args;

	MethodDefinition() = default;
	MethodDefinition(const char *p_name) :
			name(p_name) {}
	MethodDefinition(const StringName &p_name) :
			name(p_name) {}
};

template <typename... Args>
MethodDefinition D_METHOD(StringName p_name, const Args &...p_args) {
	MethodDefinition definition(p_name);
	definition.args = { StringName(p_args)... };
	return definition;
}

#define DEFVAL(m_defval) (m_defval)

namespace internal {

// What registering a class tells the database.
struct ClassRegistration {
	StringName name;
	StringName parent;
	bool is_virtual = false;
	bool is_abstract = false;
	bool is_exposed = true;
	bool is_runtime = false;
	bool is_extension = true;
	GDExtensionClassCreateInstance2 create = nullptr;
	GDExtensionClassFreeInstance free = nullptr;
	void *class_userdata = nullptr;
	void (*reset_initialization)() = nullptr;
	void (*bind_engine_methods)() = nullptr; // engine classes: binds their methods at registration
};

// Creates an engine class's instance the way the engine's class database does.
template <typename T>
GDExtensionObjectPtr create_engine_instance(void *, GDExtensionBool p_notify_postinitialize) {
	if constexpr (std::is_abstract_v<T>) {
		return nullptr;
	} else {
		set_construct_info(T::_gde_class_identity(), T::_gde_instance_free());
		T *object = new (memnew_tag) T;
		if (p_notify_postinitialize) {
			post_initialize(object);
		}
		return static_cast<Wrapped *>(object);
	}
}

// Engine classes are made known to the database on its first use (see
// GODOT_STAND_IN_REGISTER_ENGINE_CLASS below).
bool add_engine_class_registrar(void (*p_register)());

template <typename T, typename = void>
struct is_extension_class : std::false_type {};
template <typename T>
struct is_extension_class<T, std::void_t<decltype(&T::_gde_reset_class_initialization)>> : std::true_type {};

} // namespace internal

class ClassDB {
	static bool _register_class(const internal::ClassRegistration &p_registration);
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_definition, const Variant *p_defaults, int p_default_count);

	template <typename T, bool is_abstract>
	static void _register_extension_class(bool p_virtual, bool p_exposed, bool p_runtime) {
		static_assert(std::is_same_v<typename T::self_type, T>, "Class not declared properly, please use GDCLASS.");
		static_assert(!std::is_abstract_v<T> || is_abstract, "Class is abstract, please use GDREGISTER_ABSTRACT_CLASS.");
		internal::ClassRegistration registration;
		registration.name = T::get_class_static();
		registration.parent = T::get_parent_class_static();
		registration.is_virtual = p_virtual;
		registration.is_abstract = is_abstract;
		registration.is_exposed = p_exposed;
		registration.is_runtime = p_runtime;
		registration.create = is_abstract ? nullptr : &T::create;
		registration.free = &T::free;
		registration.reset_initialization = &T::_gde_reset_class_initialization;
		_register_engine_ancestors<T>();
		if (_register_class(registration)) {
			T::initialize_class();
		}
	}

	// The nearest engine ancestor and its own ancestors are known before an extension class is
	// registered, whether or not their source files were linked in.
	template <typename T>
	static void _register_engine_ancestors() {
		using Parent = typename T::parent_type;
		if constexpr (internal::is_extension_class<Parent>::value) {
			_register_engine_ancestors<Parent>();
		} else {
			register_engine_class<Parent>();
		}
	}

public:
	template <typename T, bool is_abstract = false>
	static void register_class(bool p_virtual = false) {
		_register_extension_class<T, is_abstract>(p_virtual, true, false);
	}
	template <typename T>
	static void register_abstract_class() {
		_register_extension_class<T, true>(false, true, false);
	}
	template <typename T>
	static void register_internal_class() {
		_register_extension_class<T, false>(false, false, false);
	}
	template <typename T>
	static void register_runtime_class() {
		_register_extension_class<T, false>(false, true, true);
	}

	// Stand-in: makes one of the stand-in's own engine classes known (once, at first use),
	// after its ancestors.
	template <typename T>
	static void register_engine_class() {
		if constexpr (!std::is_same_v<T, Object>) {
			register_engine_class<typename T::parent_type>();
		}
		internal::ClassRegistration registration;
		registration.name = T::get_class_static();
		registration.parent = T::get_parent_class_static();
		registration.is_abstract = std::is_abstract_v<T>;
		registration.is_extension = false;
		registration.create = &internal::create_engine_instance<T>;
		registration.free = T::_gde_instance_free();
		if constexpr (!std::is_same_v<T, Object>) {
			if (T::_get_bind_methods() != T::parent_type::_get_bind_methods()) {
				registration.bind_engine_methods = &T::_bind_methods;
			}
		}
		_register_class(registration);
	}

	template <typename N, typename M, typename... VarArgs>
	static MethodBind *bind_method(N p_method_name, M p_method, VarArgs... p_args) {
		const Variant defaults[sizeof...(p_args) + 1] = { Variant(p_args)..., Variant() };
		MethodBind *bind = create_method_bind(p_method);
		return bind_methodfi(GDEXTENSION_METHOD_FLAGS_DEFAULT, bind, MethodDefinition(p_method_name), defaults, int(sizeof...(p_args)));
	}

	static void add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	static void add_signal(const StringName &p_class, const MethodInfo &p_signal);
	static void bind_integer_constant(const StringName &p_class_name, const StringName &p_enum_name, const StringName &p_constant_name, GDExtensionInt p_constant_value, bool p_is_bitfield = false);

	static MethodBind *get_method(const StringName &p_class, const StringName &p_method);

	static void initialize(GDExtensionInitializationLevel p_level);
	static void deinitialize(GDExtensionInitializationLevel p_level);
};

} // namespace godot

#define GDREGISTER_CLASS(m_class) ::godot::ClassDB::register_class<m_class>();
#define GDREGISTER_VIRTUAL_CLASS(m_class) ::godot::ClassDB::register_class<m_class>(true);
#define GDREGISTER_ABSTRACT_CLASS(m_class) ::godot::ClassDB::register_abstract_class<m_class>();
#define GDREGISTER_INTERNAL_CLASS(m_class) ::godot::ClassDB::register_internal_class<m_class>();
#define GDREGISTER_RUNTIME_CLASS(m_class) ::godot::ClassDB::register_runtime_class<m_class>();

#define BIND_CONSTANT(m_constant) \
	::godot::ClassDB::bind_integer_constant(get_class_static(), "", #m_constant, m_constant);
#define ADD_SIGNAL(m_signal) ::godot::ClassDB::add_signal(get_class_static(), m_signal)
#define ADD_PROPERTY(m_property, m_setter, m_getter) ::godot::ClassDB::add_property(get_class_static(), m_property, m_setter, m_getter)

// In an engine class's source file, once per class: makes the class known to the class database
// (when that source file is linked into the binary; an engine class that an extension class
// derives from is made known at the extension class's registration in any case).
#define GODOT_STAND_IN_REGISTER_ENGINE_CLASS(m_class) \
	static const bool _gde_engine_class_registered_##m_class = ::godot::internal::add_engine_class_registrar(&::godot::ClassDB::register_engine_class<m_class>)
