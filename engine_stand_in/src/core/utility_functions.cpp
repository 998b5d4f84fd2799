/*
 * Answers some of Godot's global utility functions. Each one marks itself as a CLASS_METHOD engine
 * call and then takes its answer from the Variant, the object database or Math. Object checks go
 * through validated lookups, so a freed object counts as absent.
 */
#include "godot_cpp/variant/utility_functions.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/classes/ref.hpp"
#include "godot_cpp/classes/weak_ref.hpp"
#include "godot_cpp/core/math.hpp"
#include "godot_cpp/core/object.hpp"
#include "object_internals.hpp"

#include <cstdio>

namespace godot {

bool UtilityFunctions::is_instance_valid(const Variant &p_instance) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return p_instance.get_type() == Variant::OBJECT && p_instance.get_validated_object() != nullptr;
}

Variant UtilityFunctions::instance_from_id(int64_t p_instance_id) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Ids are unsigned but arrive here signed. The cast keeps the bits, so an id with its top bit
	// set still matches although it looks negative.
	return Variant(ObjectDB::get_instance(uint64_t(p_instance_id)));
}

bool UtilityFunctions::is_instance_id_valid(int64_t p_id) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return ObjectDB::get_instance(uint64_t(p_id)) != nullptr;
}

double UtilityFunctions::deg_to_rad(double p_deg) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return Math::deg_to_rad(p_deg);
}

bool UtilityFunctions::is_zero_approx(double p_x) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return Math::is_zero_approx(p_x);
}

Variant UtilityFunctions::weakref(const Variant &p_obj) {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	// An int, for example, gives nil. Null or a freed object passes this test and gives a WeakRef
	// with nothing set.
	if (p_obj.get_type() != Variant::OBJECT && p_obj.get_type() != Variant::NIL) {
		return Variant();
	}
	Ref<WeakRef> weak = memnew(WeakRef);
	if (Object *object = p_obj.get_validated_object()) {
		// A reference-counted object is held by a temporary Ref while it is handed over; other
		// objects go in as plain pointers.
		if (RefCounted *counted = Object::cast_to<RefCounted>(object)) {
			weak->set_ref(Ref<RefCounted>(counted));
		} else {
			weak->set_obj(object);
		}
	}
	return weak;
}

void UtilityFunctions::print(const Variant &p_arg) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	std::printf("%s\n", internal::to_std_string(p_arg.stringify()).c_str());
}

} // namespace godot
