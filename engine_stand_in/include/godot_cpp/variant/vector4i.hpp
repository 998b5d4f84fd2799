/*
 * Holds four integers by value, zero by default, and offers only construction and exact equality.
 */
#pragma once

// A 4D vector of 32-bit integer components.

#include <godot_cpp/core/math.hpp>

#include <cstdint>

namespace godot {

struct [[nodiscard]] Vector4i {
	static constexpr int AXIS_COUNT = 4;

	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;
	int32_t w = 0;

	constexpr bool operator==(const Vector4i &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z && w == p_v.w; }
	// Defined through ==, so the two stay opposites if the comparison changes.
	constexpr bool operator!=(const Vector4i &p_v) const { return !(*this == p_v); }

	constexpr Vector4i() = default;
	constexpr Vector4i(int32_t p_x, int32_t p_y, int32_t p_z, int32_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
};

} // namespace godot
