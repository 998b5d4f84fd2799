#pragma once

// The base of every engine and extension object, and the class macros.
//
// An object has exactly three virtual functions, in this slot order: _is_extension_class (true
// for extension classes), _notificationv (delivers a notification along the class chain) and the
// destructor. Everything else a class declares is static or non-virtual, so the class name, the
// class chain and the notification handlers are found through the statics that GDCLASS and
// GDEXTENSION_CLASS define.

#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/string_name.hpp>

#include <gdextension_interface.h>
#include <stand_in/engine_calls.hpp>

#include <cstdint>
#include <type_traits>

namespace godot {

class ClassDB;
class Object;

namespace internal {

// A class's name and its parent's identity: enough to answer get_class and is_class for any
// object, registered or not.
struct ClassIdentity {
	const StringName &(*name)();
	const ClassIdentity *parent;
};

} // namespace internal

class Wrapped {
	friend class Object;

	const internal::ClassIdentity *_gde_identity = nullptr;
	internal::InstanceFree _gde_free = nullptr;

protected:
	// Takes the construct info left by memnew or a create callback; without it the object was
	// not made through the engine, which godot-cpp treats as a fatal bug.
	Wrapped();

	Wrapped(const Wrapped &) = delete;
	Wrapped &operator=(const Wrapped &) = delete;

public:
	virtual bool _is_extension_class() const { return false; }
	virtual void _notificationv(int32_t p_what, bool p_reversed = false) {
		(void)p_what;
		(void)p_reversed;
	}
	virtual ~Wrapped();

	// Stand-in internals: the identity and free callback the object was built with.
	const internal::ClassIdentity *_gde_get_identity() const { return _gde_identity; }
	internal::InstanceFree _gde_get_free() const { return _gde_free; }
};

namespace internal {

// Where a class's own notification handler runs: an extension class's on the extension's side.
template <bool is_extension_class>
struct CallSide {};
template <>
struct CallSide<true> {
	stand_in::crossing::ExtensionSide side;
};

// Frees an engine object of a class without a free callback of its own (engine classes).
template <typename T>
void free_engine_instance(void *, GDExtensionClassInstancePtr p_instance) {
	if (p_instance != nullptr) {
		T *object = reinterpret_cast<T *>(p_instance);
		object->~T();
		Memory::free_static(object);
	}
}

} // namespace internal

} // namespace godot

// What every class macro defines: name, parent, identity, and the notification chain. The chain
// runs the parent's handlers first (last when reversed, as for PREDELETE), and a class's own
// _notification only when the class declares one.
#define GODOT_STAND_IN_CLASS_COMMON(m_class, m_inherits) \
private: \
	void operator=(const m_class &) {} \
	friend class ::godot::ClassDB; \
	friend class ::godot::Wrapped; \
\
public: \
	typedef m_class self_type; \
	typedef m_inherits parent_type; \
\
	static const ::godot::StringName &get_class_static() { \
		static const ::godot::StringName string_name = ::godot::StringName(#m_class); \
		return string_name; \
	} \
	static const ::godot::StringName &get_parent_class_static() { \
		return m_inherits::get_class_static(); \
	} \
	static const ::godot::internal::ClassIdentity *_gde_class_identity() { \
		static const ::godot::internal::ClassIdentity identity{ &m_class::get_class_static, m_inherits::_gde_class_identity() }; \
		return &identity; \
	} \
	static void (*_get_bind_methods())() { \
		return &m_class::_bind_methods; \
	} \
	static void (::godot::Wrapped::*_get_notification())(int) { \
		return static_cast<void (::godot::Wrapped::*)(int)>(&m_class::_notification); \
	} \
	static void _gde_notify_chain(::godot::Wrapped *p_self, int32_t p_what, bool p_reversed) { \
		if (!p_reversed) { \
			m_inherits::_gde_notify_chain(p_self, p_what, p_reversed); \
		} \
		if (m_class::_get_notification() != m_inherits::_get_notification()) { \
			[[maybe_unused]] ::godot::internal::CallSide<m_class::_gde_is_extension_class> side; \
			static_cast<m_class *>(p_self)->_notification(p_what); \
		} \
		if (p_reversed) { \
			m_inherits::_gde_notify_chain(p_self, p_what, p_reversed); \
		} \
	} \
	void _notificationv(int32_t p_what, bool p_reversed = false) override { \
		m_class::_gde_notify_chain(this, p_what, p_reversed); \
	}

// An extension class (godot-cpp's GDCLASS): registered with ClassDB::register_class<T>(), created
// by the engine through `create`, freed through `free` (destructor, then the engine's memory).
#define GDCLASS(m_class, m_inherits) \
	GODOT_STAND_IN_CLASS_COMMON(m_class, m_inherits) \
\
public: \
	static constexpr bool _gde_is_extension_class = true; \
	bool _is_extension_class() const override { \
		return true; \
	} \
	static bool &_gde_class_initialized() { \
		static bool initialized = false; \
		return initialized; \
	} \
	static void initialize_class() { \
		if (m_class::_gde_class_initialized()) { \
			return; \
		} \
		m_inherits::initialize_class(); \
		if (m_class::_get_bind_methods() != m_inherits::_get_bind_methods()) { \
			m_class::_bind_methods(); \
		} \
		m_class::_gde_class_initialized() = true; \
	} \
	/* Lets a class unregistered at unload bind its methods again when it is registered anew. */ \
	static void _gde_reset_class_initialization() { \
		m_class::_gde_class_initialized() = false; \
	} \
	static GDExtensionObjectPtr create(void *p_class_userdata, GDExtensionBool p_notify_postinitialize) { \
		(void)p_class_userdata; \
		const ::godot::stand_in::crossing::ExtensionSide extension_side; \
		if constexpr (!std::is_abstract_v<m_class>) { \
			::godot::internal::set_construct_info(m_class::_gde_class_identity(), &m_class::free); \
			m_class *new_object = new (::godot::internal::memnew_tag) m_class; \
			if (p_notify_postinitialize) { \
				::godot::internal::post_initialize(new_object); \
			} \
			return static_cast<::godot::Wrapped *>(new_object); \
		} else { \
			return nullptr; \
		} \
	} \
	static void free(void *p_class_userdata, GDExtensionClassInstancePtr p_instance) { \
		(void)p_class_userdata; \
		const ::godot::stand_in::crossing::ExtensionSide extension_side; \
		if (p_instance != nullptr) { \
			m_class *instance = reinterpret_cast<m_class *>(p_instance); \
			instance->~m_class(); \
			::godot::Memory::free_static(instance); \
		} \
	} \
	static ::godot::internal::InstanceFree _gde_instance_free() { \
		return &m_class::free; \
	} \
\
private:

// An engine class of the stand-in (godot-cpp's GDEXTENSION_CLASS). Each one is also made known
// to the class database once, with GODOT_STAND_IN_REGISTER_ENGINE_CLASS(m_class) in its source
// file (see godot_cpp/core/class_db.hpp).
#define GDEXTENSION_CLASS(m_class, m_inherits) \
	GODOT_STAND_IN_CLASS_COMMON(m_class, m_inherits) \
\
public: \
	static constexpr bool _gde_is_extension_class = false; \
	static void initialize_class() {} \
	static ::godot::internal::InstanceFree _gde_instance_free() { \
		return &::godot::internal::free_engine_instance<m_class>; \
	} \
\
private:
