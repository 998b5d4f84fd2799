#pragma once

// A plane as a normal and a distance from the origin along it: points p with normal·p = d.

#include <godot_cpp/variant/vector3.hpp>

namespace godot {

struct [[nodiscard]] Plane {
	Vector3 normal;
	real_t d = 0;

	// normal·p − d; positive above the plane.
	_FORCE_INLINE_ real_t distance_to(const Vector3 &p_point) const { return normal.dot(p_point) - d; }

	bool is_finite() const { return normal.is_finite() && Math::is_finite(d); }

	constexpr bool operator==(const Plane &p_plane) const { return normal == p_plane.normal && d == p_plane.d; }
	constexpr bool operator!=(const Plane &p_plane) const { return normal != p_plane.normal || d != p_plane.d; }

	constexpr Plane() = default;
	constexpr Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c), d(p_d) {}
	constexpr Plane(const Vector3 &p_normal, real_t p_d = 0.0f) :
			normal(p_normal), d(p_d) {}
};

} // namespace godot
