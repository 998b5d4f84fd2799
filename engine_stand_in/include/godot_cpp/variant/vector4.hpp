/*
 * Holds four reals by value, zero by default, with indexed access, a finiteness test and exact
 * equality, but no arithmetic.
 */
#pragma once

// A 4D vector of real_t (float) components.

#include <godot_cpp/core/math.hpp>

namespace godot {

struct [[nodiscard]] Vector4 {
	static constexpr int AXIS_COUNT = 4;

	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
		AXIS_W,
	};

	real_t x = 0.0f;
	real_t y = 0.0f;
	real_t z = 0.0f;
	real_t w = 0.0f;

	// The nested choices test 0, 1 and 2 in turn; whatever remains is w, with no range check.
	constexpr real_t &operator[](int p_axis) { return p_axis == 0 ? x : (p_axis == 1 ? y : (p_axis == 2 ? z : w)); }
	constexpr const real_t &operator[](int p_axis) const { return p_axis == 0 ? x : (p_axis == 1 ? y : (p_axis == 2 ? z : w)); }

	bool is_finite() const { return Math::is_finite(x) && Math::is_finite(y) && Math::is_finite(z) && Math::is_finite(w); }

	// Exact comparison without tolerance; a NaN component makes it false.
	constexpr bool operator==(const Vector4 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z && w == p_v.w; }
	constexpr bool operator!=(const Vector4 &p_v) const { return x != p_v.x || y != p_v.y || z != p_v.z || w != p_v.w; }

	constexpr Vector4() = default;
	constexpr Vector4(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
};

} // namespace godot
