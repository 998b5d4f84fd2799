/*
 * Copies one script face into a face record, checking each value before it is converted and
 * stopping at the first that does not fit. The record is filled along the way, so after a false
 * result it may hold a mix of new and old values and must not be used.
 */
#include "face_dictionary.hpp"

#include "engine_values.hpp"

#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>

namespace ostrel::kernel {

namespace {

bool read_vector(const godot::Dictionary &p_face, const godot::Variant &p_key, Float3 &r_value) {
	// The nil default makes a missing key fail the same type check as a wrong value.
	const godot::Variant value = p_face.get(p_key, godot::Variant());
	if (value.get_type() != godot::Variant::VECTOR3) {
		return false;
	}
	r_value = to_float3(value);
	return true;
}

} // namespace

bool read_face_dictionary(const godot::Variant &p_element, const FaceKeys &p_keys, CollisionFace &r_face) {
	if (p_element.get_type() != godot::Variant::DICTIONARY) {
		return false;
	}
	const godot::Dictionary face = p_element;
	if (!read_vector(face, p_keys.a, r_face.a) || !read_vector(face, p_keys.b, r_face.b) || !read_vector(face, p_keys.c, r_face.c) ||
			!read_vector(face, p_keys.normal, r_face.normal) || !read_vector(face, p_keys.minimum, r_face.minimum) ||
			!read_vector(face, p_keys.maximum, r_face.maximum) || !read_vector(face, p_keys.inside_edge, r_face.inside_edge) ||
			!read_vector(face, p_keys.inside_cross, r_face.inside_cross)) {
		return false;
	}
	// Only presence is required of these two; the Variant conversion does the rest, so a material
	// given as 1000.0 is stored as 1000.
	if (!face.has(p_keys.inside_det) || !face.has(p_keys.material)) {
		return false;
	}
	const godot::Variant color = face.get(p_keys.color, godot::Variant());
	if (color.get_type() != godot::Variant::COLOR) {
		return false;
	}
	r_face.inside_det = static_cast<double>(face.get(p_keys.inside_det, godot::Variant()));
	r_face.material = static_cast<int64_t>(face.get(p_keys.material, godot::Variant()));
	const godot::Color rgba = color;
	r_face.color = { rgba.r, rgba.g, rgba.b, rgba.a };
	return true;
}

} // namespace ostrel::kernel
