#include "godot_cpp/variant/callable.hpp"

#include "godot_cpp/classes/object.hpp"
#include "godot_cpp/core/error_macros.hpp"
#include "godot_cpp/core/object.hpp"
#include "stand_in/engine_calls.hpp"

namespace godot {

namespace {

uint64_t id_of(Object *p_object) {
	const stand_in::crossing::EngineSide engine_side;
	return p_object ? p_object->get_instance_id() : 0;
}

} // namespace

// The engine refuses a Callable of no method or of no object: its error, and the null Callable.
Callable::Callable(Object *p_object, const StringName &p_method) :
		_method(p_method) {
	const stand_in::crossing::EngineSide engine_side;
	if (p_method.is_empty()) {
		ERR_FAIL_MSG("Method argument to Callable constructor must be a non-empty string.");
	}
	if (p_object == nullptr) {
		_method = StringName();
		ERR_FAIL_MSG("Object argument to Callable constructor must be non-null.");
	}
	_object_id = id_of(p_object);
}

// A builtin method answering an object: the call, then the binding of a live target.
Object *Callable::get_object() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(BUILTIN_METHOD);
	return _engine_call.answer(_object_id != 0 ? ObjectDB::get_instance(_object_id) : nullptr);
}

} // namespace godot
