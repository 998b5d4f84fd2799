/*
 * Refers to an object by instance ID rather than by pointer, so the reference neither keeps the
 * object alive nor dangles: get_ref looks the ID up anew each time and answers nil once the object
 * is gone.
 */
#include "godot_cpp/classes/weak_ref.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/core/class_db.hpp"

namespace godot {

Variant WeakRef::get_ref() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	Object *object = ObjectDB::get_instance(uint64_t(ref));
	if (object == nullptr) {
		return Variant();
	}
	// Wrapped in a Ref so that the answer shares ownership of a counted object.
	if (RefCounted *counted = Object::cast_to<RefCounted>(object)) {
		return Ref<RefCounted>(counted);
	}
	return Variant(object);
}

void WeakRef::set_obj(Object *p_object) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ref = ObjectID(p_object != nullptr ? p_object->get_instance_id() : uint64_t(0));
}

void WeakRef::set_ref(const Ref<RefCounted> &p_ref) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ref = ObjectID(p_ref.is_valid() ? p_ref->get_instance_id() : uint64_t(0));
}

void WeakRef::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_ref"), &WeakRef::get_ref);
}

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(WeakRef);

} // namespace godot
