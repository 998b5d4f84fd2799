/*
 * Represents a signal as an object's instance id and a name, without storing a pointer to the
 * object. The object is looked up from the id whenever it is asked for.
 */
#include "godot_cpp/variant/signal.hpp"

#include "godot_cpp/core/error_macros.hpp"
#include "stand_in/engine_calls.hpp"
#include "variant_internal.hpp"

namespace godot {

namespace {

uint64_t id_of(const Object *p_object) {
	const stand_in::crossing::EngineSide engine_side;
	return variant_internal::instance_id_of(p_object);
}

} // namespace

// The initialisers run before the null check in the body, so they must cope with null themselves:
// the name is dropped too, and the error is reported afterwards.
Signal::Signal(Object *p_object, const StringName &p_signal) :
		_object_id(id_of(p_object)), _name(p_object ? p_signal : StringName()) {
	const stand_in::crossing::EngineSide engine_side;
	ERR_FAIL_NULL_MSG(p_object, "Object argument to Signal constructor must be non-null.");
}

bool Signal::is_null() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// Both parts must be unset; a name without an id is not null.
	return _object_id == 0 && _name.is_empty();
}

Object *Signal::get_object() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(BUILTIN_METHOD);
	return _engine_call.answer(variant_internal::live_instance(_object_id));
}

int64_t Signal::get_object_id() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return int64_t(_object_id);
}

StringName Signal::get_name() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return _name;
}

bool Signal::operator==(const Signal &p_other) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// Compares ids, so neither object is looked up.
	return _object_id == p_other._object_id && _name == p_other._name;
}

} // namespace godot
