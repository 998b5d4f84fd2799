/*
 * Holds three integers by value, zero by default, with access by name or index and exact equality,
 * but no arithmetic or ordering.
 */
#pragma once

// A 3D vector of 32-bit integer components.

#include <godot_cpp/core/math.hpp>

#include <cstdint>

namespace godot {

struct [[nodiscard]] Vector3i {
	static constexpr int AXIS_COUNT = 3;

	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;

	// Indexes 0 and 1 are x and y; any other index gives z, unchecked.
	constexpr int32_t &operator[](int p_axis) { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }
	constexpr const int32_t &operator[](int p_axis) const { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }

	constexpr bool operator==(const Vector3i &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	constexpr bool operator!=(const Vector3i &p_v) const { return x != p_v.x || y != p_v.y || z != p_v.z; }

	constexpr Vector3i() = default;
	constexpr Vector3i(int32_t p_x, int32_t p_y, int32_t p_z) :
			x(p_x), y(p_y), z(p_z) {}
};

} // namespace godot
