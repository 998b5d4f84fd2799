#include "godot_cpp/variant/utility_functions.hpp"

#include "godot_cpp/classes/ref.hpp"
#include "godot_cpp/classes/weak_ref.hpp"
#include "godot_cpp/core/math.hpp"
#include "godot_cpp/core/object.hpp"
#include "object_internals.hpp"

#include <cstdio>

namespace godot {

bool UtilityFunctions::is_instance_valid(const Variant &p_instance) {
	return p_instance.get_type() == Variant::OBJECT && p_instance.get_validated_object() != nullptr;
}

Variant UtilityFunctions::instance_from_id(int64_t p_instance_id) {
	return Variant(ObjectDB::get_instance(uint64_t(p_instance_id)));
}

bool UtilityFunctions::is_instance_id_valid(int64_t p_id) {
	return ObjectDB::get_instance(uint64_t(p_id)) != nullptr;
}

double UtilityFunctions::deg_to_rad(double p_deg) {
	return Math::deg_to_rad(p_deg);
}

bool UtilityFunctions::is_zero_approx(double p_x) {
	return Math::is_zero_approx(p_x);
}

Variant UtilityFunctions::weakref(const Variant &p_obj) {
	if (p_obj.get_type() != Variant::OBJECT && p_obj.get_type() != Variant::NIL) {
		return Variant();
	}
	Ref<WeakRef> weak = memnew(WeakRef);
	if (Object *object = p_obj.get_validated_object()) {
		if (RefCounted *counted = Object::cast_to<RefCounted>(object)) {
			weak->set_ref(Ref<RefCounted>(counted));
		} else {
			weak->set_obj(object);
		}
	}
	return weak;
}

void UtilityFunctions::print(const Variant &p_arg) {
	std::printf("%s\n", internal::to_std_string(p_arg.stringify()).c_str());
}

} // namespace godot
