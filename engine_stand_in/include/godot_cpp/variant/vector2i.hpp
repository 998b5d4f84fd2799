/*
 * Holds an integer pair by value, with component-wise arithmetic, exact equality and a full set of
 * ordering operators. The ordering is lexicographic and agrees with equality, so the type can
 * serve as a key in sorted containers.
 */
#pragma once

// A 2D vector of 32-bit integer components (grid cells, sizes).

#include <godot_cpp/core/math.hpp>

#include <cstdint>

namespace godot {

struct [[nodiscard]] Vector2i {
	static constexpr int AXIS_COUNT = 2;

	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	int32_t x = 0;
	int32_t y = 0;

	constexpr int32_t &operator[](int p_axis) { return p_axis == 0 ? x : y; }
	constexpr const int32_t &operator[](int p_axis) const { return p_axis == 0 ? x : y; }

	// Sums are plain int32_t arithmetic: callers keep results in range, since signed overflow is
	// undefined.
	constexpr Vector2i operator+(const Vector2i &p_v) const { return Vector2i(x + p_v.x, y + p_v.y); }
	constexpr void operator+=(const Vector2i &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	constexpr Vector2i operator-(const Vector2i &p_v) const { return Vector2i(x - p_v.x, y - p_v.y); }
	constexpr void operator-=(const Vector2i &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	constexpr Vector2i operator*(int32_t p_scalar) const { return Vector2i(x * p_scalar, y * p_scalar); }
	constexpr Vector2i operator-() const { return Vector2i(-x, -y); }

	constexpr bool operator==(const Vector2i &p_v) const { return x == p_v.x && y == p_v.y; }
	constexpr bool operator!=(const Vector2i &p_v) const { return x != p_v.x || y != p_v.y; }
	// Ordered by x, then y.
	constexpr bool operator<(const Vector2i &p_v) const { return (x == p_v.x) ? (y < p_v.y) : (x < p_v.x); }
	// The first component that differs decides: (2, 0) > (1, 9) because 2 > 1, and y counts only
	// when the x values are equal.
	constexpr bool operator>(const Vector2i &p_v) const { return (x == p_v.x) ? (y > p_v.y) : (x > p_v.x); }
	constexpr bool operator<=(const Vector2i &p_v) const { return x == p_v.x ? (y <= p_v.y) : (x < p_v.x); }
	constexpr bool operator>=(const Vector2i &p_v) const { return x == p_v.x ? (y >= p_v.y) : (x > p_v.x); }

	constexpr Vector2i() = default;
	constexpr Vector2i(int32_t p_x, int32_t p_y) :
			x(p_x), y(p_y) {}
};

} // namespace godot
