#pragma once

// Comparisons of scene values read back from the engine: a transform or box differs when any of
// its single-precision components differs, and a NaN component never equals anything.

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace ostrel {

inline bool components_equal(const godot::Vector3 &p_a, const godot::Vector3 &p_b) {
	return p_a.x == p_b.x && p_a.y == p_b.y && p_a.z == p_b.z;
}

// The nine basis components row by row, then the three origin components.
inline bool transforms_equal(const godot::Transform3D &p_a, const godot::Transform3D &p_b) {
	for (int row = 0; row < 3; row++) {
		if (!components_equal(p_a.basis.rows[row], p_b.basis.rows[row])) {
			return false;
		}
	}
	return components_equal(p_a.origin, p_b.origin);
}

// Position, then size.
inline bool boxes_equal(const godot::AABB &p_a, const godot::AABB &p_b) {
	return components_equal(p_a.position, p_b.position) && components_equal(p_a.size, p_b.size);
}

} // namespace ostrel
