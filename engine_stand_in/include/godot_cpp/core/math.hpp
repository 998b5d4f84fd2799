#pragma once

// Scalar math with godot-cpp's names: each function has a float overload (single-precision
// library call, e.g. sqrtf) and a double overload, so real_t code stays in float.

#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/core/math_defs.hpp>

#include <cmath>
#include <cstdint>

namespace godot {

#undef ABS

// Generic magnitude kept for older sources; math code uses Math::abs.
template <typename T>
[[deprecated("Use Math::abs instead")]] constexpr T ABS(T m_v) {
	return m_v < 0 ? -m_v : m_v;
}

namespace Math {

template <typename T>
constexpr T clamp(T x, T minv, T maxv) {
	return static_cast<T>(CLAMP(x, minv, maxv));
}

template <typename T>
constexpr T min(T a, T b) {
	return static_cast<T>(MIN(a, b));
}

template <typename T>
constexpr T max(T a, T b) {
	return static_cast<T>(MAX(a, b));
}

template <typename T>
constexpr T sign(T x) {
	return static_cast<T>(SIGN(x));
}

_ALWAYS_INLINE_ double sin(double p_x) { return std::sin(p_x); }
_ALWAYS_INLINE_ float sin(float p_x) { return std::sin(p_x); }

_ALWAYS_INLINE_ double cos(double p_x) { return std::cos(p_x); }
_ALWAYS_INLINE_ float cos(float p_x) { return std::cos(p_x); }

_ALWAYS_INLINE_ double tan(double p_x) { return std::tan(p_x); }
_ALWAYS_INLINE_ float tan(float p_x) { return std::tan(p_x); }

_ALWAYS_INLINE_ double atan2(double p_y, double p_x) { return std::atan2(p_y, p_x); }
_ALWAYS_INLINE_ float atan2(float p_y, float p_x) { return std::atan2(p_y, p_x); }

_ALWAYS_INLINE_ double sqrt(double p_x) { return std::sqrt(p_x); }
_ALWAYS_INLINE_ float sqrt(float p_x) { return std::sqrt(p_x); }

_ALWAYS_INLINE_ double fmod(double p_x, double p_y) { return std::fmod(p_x, p_y); }
_ALWAYS_INLINE_ float fmod(float p_x, float p_y) { return std::fmod(p_x, p_y); }

_ALWAYS_INLINE_ double floor(double p_x) { return std::floor(p_x); }
_ALWAYS_INLINE_ float floor(float p_x) { return std::floor(p_x); }

_ALWAYS_INLINE_ double ceil(double p_x) { return std::ceil(p_x); }
_ALWAYS_INLINE_ float ceil(float p_x) { return std::ceil(p_x); }

// Nearest integer value, ties away from zero.
_ALWAYS_INLINE_ double round(double p_val) { return std::round(p_val); }
_ALWAYS_INLINE_ float round(float p_val) { return std::round(p_val); }

// Magnitude; a signed zero gives +0 and a NaN passes through unchanged.
constexpr double abs(double p_value) { return p_value == 0 ? 0.0 : (p_value < 0 ? -p_value : p_value); }
constexpr float abs(float p_value) { return p_value == 0 ? 0.0f : (p_value < 0 ? -p_value : p_value); }
constexpr int8_t abs(int8_t p_value) { return p_value > 0 ? p_value : -p_value; }
constexpr int16_t abs(int16_t p_value) { return p_value > 0 ? p_value : -p_value; }
constexpr int32_t abs(int32_t p_value) { return p_value > 0 ? p_value : -p_value; }
constexpr int64_t abs(int64_t p_value) { return p_value > 0 ? p_value : -p_value; }

constexpr bool is_nan(double p_val) { return p_val != p_val; }
constexpr bool is_nan(float p_val) { return p_val != p_val; }

constexpr bool is_inf(double p_val) { return abs(p_val) == INF; }
constexpr bool is_inf(float p_val) { return abs(p_val) == (float)INF; }

constexpr bool is_finite(double p_val) { return !is_nan(p_val) && !is_inf(p_val); }
constexpr bool is_finite(float p_val) { return !is_nan(p_val) && !is_inf(p_val); }

constexpr double deg_to_rad(double p_y) { return p_y * (PI / 180.0); }
constexpr float deg_to_rad(float p_y) { return p_y * ((float)PI / 180.0f); }

constexpr double rad_to_deg(double p_y) { return p_y * (180.0 / PI); }
constexpr float rad_to_deg(float p_y) { return p_y * (180.0f / (float)PI); }

constexpr bool is_equal_approx(double p_left, double p_right, double p_tolerance) {
	// Exact equality first, so that equal infinities compare equal.
	if (p_left == p_right) {
		return true;
	}
	return abs(p_left - p_right) < p_tolerance;
}
constexpr bool is_equal_approx(float p_left, float p_right, float p_tolerance) {
	if (p_left == p_right) {
		return true;
	}
	return abs(p_left - p_right) < p_tolerance;
}

// The tolerance scales with the magnitude of the left value and is at least CMP_EPSILON.
constexpr bool is_equal_approx(double p_left, double p_right) {
	if (p_left == p_right) {
		return true;
	}
	double tolerance = CMP_EPSILON * abs(p_left);
	if (tolerance < CMP_EPSILON) {
		tolerance = CMP_EPSILON;
	}
	return abs(p_left - p_right) < tolerance;
}
constexpr bool is_equal_approx(float p_left, float p_right) {
	if (p_left == p_right) {
		return true;
	}
	float tolerance = (float)CMP_EPSILON * abs(p_left);
	if (tolerance < (float)CMP_EPSILON) {
		tolerance = (float)CMP_EPSILON;
	}
	return abs(p_left - p_right) < tolerance;
}

constexpr bool is_zero_approx(double p_value) { return abs(p_value) < CMP_EPSILON; }
constexpr bool is_zero_approx(float p_value) { return abs(p_value) < (float)CMP_EPSILON; }

} // namespace Math
} // namespace godot

// Older sources name the scalar type outside the namespace.
using real_t = ::godot::real_t;
