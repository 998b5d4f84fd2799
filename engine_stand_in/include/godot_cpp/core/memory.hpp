#pragma once

// Engine memory and object construction: Memory's static allocator, memnew and memdelete.
//
// memnew(T) allocates through the engine's memory functions, tells the object under construction
// which class it is (an engine object made any other way is a bug and stops the process), sends
// NOTIFICATION_POSTINITIALIZE, and answers what godot-cpp 4.7 answers: a Ref<T> for a RefCounted
// class (already holding the first reference) and a T* for every other class. Code that must
// build against both 4.4 and 4.7 writes `Ref<T> r = memnew(T);` for RefCounted classes.
//
// memdelete(p) sends NOTIFICATION_PREDELETE and frees an engine object through its class's free
// callback (destructor, then Memory::free_static); other types are destroyed and freed directly.

#include <godot_cpp/core/defs.hpp>

#include <gdextension_interface.h>

#include <cstddef>
#include <new>
#include <type_traits>

namespace godot {

class Wrapped;

class Memory {
	Memory() = delete;

public:
	static void *alloc_static(size_t p_bytes, bool p_pad_align = false);
	static void *realloc_static(void *p_memory, size_t p_bytes, bool p_pad_align = false);
	static void free_static(void *p_ptr, bool p_pad_align = false);
};

namespace internal {

// What memnew and the create callbacks tell the object about to be built. Wrapped's constructor
// takes it; a Wrapped built without it was not made by memnew.
struct ClassIdentity;
using InstanceFree = void (*)(void *p_class_userdata, GDExtensionClassInstancePtr p_instance);
void set_construct_info(const ClassIdentity *p_identity, InstanceFree p_free);

// Sends NOTIFICATION_POSTINITIALIZE to a new engine object.
void post_initialize(Wrapped *p_object);
// Sends NOTIFICATION_PREDELETE and frees the object through its class's free callback.
void destroy_object(Wrapped *p_object);

struct MemnewTag {};
inline constexpr MemnewTag memnew_tag{};

template <typename T>
inline void memnew_prepare() {
	if constexpr (std::is_base_of_v<Wrapped, T>) {
		set_construct_info(T::_gde_class_identity(), T::_gde_instance_free());
	}
}

} // namespace internal

// The result of memnew(T): T* here; ref.hpp answers Ref<T> for RefCounted classes.
template <typename T, typename = void>
struct memnew_result {
	using class_name = T *;
	static class_name capture(T *p_object) { return p_object; }
};

template <typename T>
using memnew_result_t = typename memnew_result<T>::class_name;

namespace internal {

template <typename T>
inline memnew_result_t<T> memnew_finish(T *p_object) {
	if constexpr (std::is_base_of_v<Wrapped, T>) {
		post_initialize(p_object);
	}
	return memnew_result<T>::capture(p_object);
}

} // namespace internal

template <typename T>
void memdelete(T *p_class) {
	if constexpr (std::is_base_of_v<Wrapped, T>) {
		internal::destroy_object(p_class);
	} else {
		if constexpr (!std::is_trivially_destructible_v<T>) {
			p_class->~T();
		}
		Memory::free_static(p_class);
	}
}

} // namespace godot

void *operator new(size_t p_size, godot::internal::MemnewTag);
// Only called when a constructor run by memnew throws.
void operator delete(void *p_memory, godot::internal::MemnewTag);

#define memalloc(m_size) ::godot::Memory::alloc_static(m_size)
#define memrealloc(m_mem, m_size) ::godot::Memory::realloc_static(m_mem, m_size)
#define memfree(m_mem) ::godot::Memory::free_static(m_mem)

// The comma operator makes the construct info precede the allocation and the constructor.
#define memnew(m_class) \
	::godot::internal::memnew_finish((::godot::internal::memnew_prepare<std::remove_pointer_t<decltype(new (::godot::internal::memnew_tag) m_class)>>(), new (::godot::internal::memnew_tag) m_class))
