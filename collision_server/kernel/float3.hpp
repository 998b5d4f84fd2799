#pragma once

// The kernel's single-precision vector.
//
// Query results are compared exactly by the scripts, so every operation here is spelled out in the
// order the kernel's rules fix: a dot product is (x term + y term) + z term in float, differences
// are taken per component, a length is the float square root of a float sum of squares.

#include <cmath>

namespace ostrel::kernel {

struct Float3 {
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
};

inline Float3 operator+(Float3 p_a, Float3 p_b) {
	return { p_a.x + p_b.x, p_a.y + p_b.y, p_a.z + p_b.z };
}

inline Float3 operator-(Float3 p_a, Float3 p_b) {
	return { p_a.x - p_b.x, p_a.y - p_b.y, p_a.z - p_b.z };
}

inline Float3 operator*(Float3 p_v, float p_s) {
	return { p_v.x * p_s, p_v.y * p_s, p_v.z * p_s };
}

inline Float3 operator/(Float3 p_v, float p_s) {
	return { p_v.x / p_s, p_v.y / p_s, p_v.z / p_s };
}

inline float dot(Float3 p_a, Float3 p_b) {
	return (p_a.x * p_b.x + p_a.y * p_b.y) + p_a.z * p_b.z;
}

inline Float3 cross(Float3 p_a, Float3 p_b) {
	return { p_a.y * p_b.z - p_a.z * p_b.y, p_a.z * p_b.x - p_a.x * p_b.z, p_a.x * p_b.y - p_a.y * p_b.x };
}

inline float length(Float3 p_v) {
	return std::sqrt(dot(p_v, p_v));
}

// Distance between two points, widened to double for comparison with double thresholds.
inline double distance(Float3 p_from, Float3 p_to) {
	return static_cast<double>(length(p_to - p_from));
}

inline Float3 component_min(Float3 p_a, Float3 p_b) {
	return { p_a.x < p_b.x ? p_a.x : p_b.x, p_a.y < p_b.y ? p_a.y : p_b.y, p_a.z < p_b.z ? p_a.z : p_b.z };
}

inline Float3 component_max(Float3 p_a, Float3 p_b) {
	return { p_a.x > p_b.x ? p_a.x : p_b.x, p_a.y > p_b.y ? p_a.y : p_b.y, p_a.z > p_b.z ? p_a.z : p_b.z };
}

inline bool is_finite(Float3 p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

// p_v divided by its length; zero when p_v has a non-finite component or zero length.
inline Float3 unit_or_zero(Float3 p_v) {
	if (!is_finite(p_v)) {
		return {};
	}
	const float len = length(p_v);
	if (len == 0.0f) {
		return {};
	}
	return p_v / len;
}

} // namespace ostrel::kernel
