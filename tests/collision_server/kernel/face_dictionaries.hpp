/*
 * Turns a kernel face into the dictionary form that scripts pass, sending each vector through
 * vector3 and rebuilding the colour as a Godot Color. The face's edge line cache gets no key.
 */
#pragma once

// Faces as the game's scripts pass them to configure.

#include "kernel/collision_face.hpp"

#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace kernel_test {

inline godot::Vector3 vector3(ostrel::kernel::Float3 p_v) {
	return godot::Vector3(p_v.x, p_v.y, p_v.z);
}

// A Dictionary is a shared reference, so each call builds a new one that can be altered without
// touching p_face.
inline godot::Dictionary face_dictionary(const ostrel::kernel::CollisionFace &p_face) {
	godot::Dictionary d;
	d["a"] = vector3(p_face.a);
	d["b"] = vector3(p_face.b);
	d["c"] = vector3(p_face.c);
	d["normal"] = vector3(p_face.normal);
	d["minimum"] = vector3(p_face.minimum);
	d["maximum"] = vector3(p_face.maximum);
	d["inside_edge"] = vector3(p_face.inside_edge);
	d["inside_cross"] = vector3(p_face.inside_cross);
	d["inside_det"] = p_face.inside_det;
	d["material"] = p_face.material;
	d["color"] = godot::Color(p_face.color.r, p_face.color.g, p_face.color.b, p_face.color.a);
	return d;
}

} // namespace kernel_test
