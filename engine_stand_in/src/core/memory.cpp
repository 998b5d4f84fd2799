/*
 * Backs godot-cpp's memory functions with the C heap and sends objects the notifications at both
 * ends of their life. destroy_object notifies first and then releases the object through the free
 * function it supplies itself.
 */
#include "godot_cpp/core/memory.hpp"

#include "godot_cpp/classes/object.hpp"
#include "godot_cpp/core/error_macros.hpp"
#include "stand_in/engine_calls.hpp"

#include <cstdlib>

namespace godot {

void *Memory::alloc_static(size_t p_bytes, bool) {
	// malloc(0) may return null, which the tagged operator new would take for a failed allocation.
	return std::malloc(p_bytes == 0 ? 1 : p_bytes);
}

void *Memory::realloc_static(void *p_memory, size_t p_bytes, bool) {
	return std::realloc(p_memory, p_bytes == 0 ? 1 : p_bytes);
}

void Memory::free_static(void *p_ptr, bool) {
	std::free(p_ptr);
}

namespace internal {

void post_initialize(Wrapped *p_object) {
	const stand_in::crossing::EngineSide engine_side;
	static_cast<Object *>(p_object)->notification(Object::NOTIFICATION_POSTINITIALIZE);
}

void destroy_object(Wrapped *p_object) {
	ERR_FAIL_NULL(p_object);
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	Object *object = static_cast<Object *>(p_object);
	// Must precede the free, while the object can still respond. The flag asks for the reversed
	// order of classes.
	object->notification(Object::NOTIFICATION_PREDELETE, true);
	InstanceFree free_instance = object->_gde_get_free();
	free_instance(nullptr, object);
}

} // namespace internal

} // namespace godot

void *operator new(size_t p_size, godot::internal::MemnewTag) {
	void *memory = godot::Memory::alloc_static(p_size);
	if (memory == nullptr) {
		throw std::bad_alloc();
	}
	return memory;
}

// C++ calls this form when a constructor throws after the matching tagged operator new, so the
// memory is given back.
void operator delete(void *p_memory, godot::internal::MemnewTag) {
	godot::Memory::free_static(p_memory);
}
