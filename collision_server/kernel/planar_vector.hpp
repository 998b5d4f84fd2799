#pragma once

// The kernel's single-precision vector on the horizontal XZ plane, for the planar movement tests.
//
// As with Float3, every operation is float arithmetic in a fixed order: a dot product is
// x term + z term, a length is the float square root of the squared length.

#include "float3.hpp"

#include <cmath>

namespace ostrel::kernel {

struct PlanarVector {
	float x = 0.0f;
	float z = 0.0f;
};

// The X and Z components of a point; its height is dropped.
inline PlanarVector planar(Float3 p_v) {
	return { p_v.x, p_v.z };
}

inline PlanarVector operator+(PlanarVector p_a, PlanarVector p_b) {
	return { p_a.x + p_b.x, p_a.z + p_b.z };
}

inline PlanarVector operator-(PlanarVector p_a, PlanarVector p_b) {
	return { p_a.x - p_b.x, p_a.z - p_b.z };
}

inline PlanarVector operator-(PlanarVector p_v) {
	return { -p_v.x, -p_v.z };
}

inline PlanarVector operator*(PlanarVector p_v, float p_s) {
	return { p_v.x * p_s, p_v.z * p_s };
}

inline PlanarVector operator/(PlanarVector p_v, float p_s) {
	return { p_v.x / p_s, p_v.z / p_s };
}

inline float dot(PlanarVector p_a, PlanarVector p_b) {
	return p_a.x * p_b.x + p_a.z * p_b.z;
}

inline float length(PlanarVector p_v) {
	return std::sqrt(dot(p_v, p_v));
}

inline bool is_finite(PlanarVector p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.z);
}

// The engine's normalisation of a Vector2: zero for a vector with a non-finite component or a zero
// squared length, else each component divided by the length.
inline PlanarVector normalise(PlanarVector p_v) {
	if (!is_finite(p_v)) {
		return {};
	}
	const float length_squared = dot(p_v, p_v);
	if (length_squared == 0.0f) {
		return {};
	}
	return p_v / std::sqrt(length_squared);
}

} // namespace ostrel::kernel
