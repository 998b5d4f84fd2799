#pragma once

// Reading a script's face Dictionary into a face record.

#include "collision_face.hpp"

#include <godot_cpp/variant/variant.hpp>

namespace ostrel::kernel {

// The Dictionary keys of a face, built once per load.
struct FaceKeys {
	const godot::Variant a{ "a" };
	const godot::Variant b{ "b" };
	const godot::Variant c{ "c" };
	const godot::Variant normal{ "normal" };
	const godot::Variant minimum{ "minimum" };
	const godot::Variant maximum{ "maximum" };
	const godot::Variant inside_edge{ "inside_edge" };
	const godot::Variant inside_cross{ "inside_cross" };
	const godot::Variant inside_det{ "inside_det" };
	const godot::Variant material{ "material" };
	const godot::Variant color{ "color" };
};

// False when p_element is not a Dictionary, a vector key is missing or not a Vector3, "inside_det"
// or "material" is missing, or "color" is missing or not a Color. Finiteness is the face table's
// check. Keys other than the face's are ignored.
bool read_face_dictionary(const godot::Variant &p_element, const FaceKeys &p_keys, CollisionFace &r_face);

} // namespace ostrel::kernel
