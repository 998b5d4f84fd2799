/*
 * Holds two reals by value, with component-wise arithmetic and exact comparison. The binary
 * operators build a new vector and leave their operands alone, while the compound ones write x,
 * then y, in place. The operators after the struct take the scalar on the left and hand over to
 * the member operator*, so both orders give the same result.
 */
#pragma once

// A 2D vector of real_t (float) components, with godot-cpp's formulas in godot-cpp's order of
// operations.

#include <godot_cpp/core/math.hpp>

namespace godot {

struct [[nodiscard]] Vector2 {
	static constexpr int AXIS_COUNT = 2;

	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	real_t x = 0.0f;
	real_t y = 0.0f;

	// Index 0 is x and any other index is y; there is no range check, so callers keep to 0 and 1.
	constexpr real_t &operator[](int p_axis) { return p_axis == 0 ? x : y; }
	constexpr const real_t &operator[](int p_axis) const { return p_axis == 0 ? x : y; }

	real_t length() const;
	real_t length_squared() const;

	// A vector that is not finite, or of squared length zero, becomes (0, 0).
	void normalize();
	Vector2 normalized() const;

	real_t dot(const Vector2 &p_other) const;
	real_t cross(const Vector2 &p_other) const;

	Vector2 abs() const { return Vector2(Math::abs(x), Math::abs(y)); }
	bool is_finite() const { return Math::is_finite(x) && Math::is_finite(y); }
	_FORCE_INLINE_ void zero() { x = y = 0; }

	constexpr Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	constexpr void operator+=(const Vector2 &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	constexpr Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	constexpr void operator-=(const Vector2 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	constexpr Vector2 operator*(const Vector2 &p_v) const { return Vector2(x * p_v.x, y * p_v.y); }
	constexpr Vector2 operator/(const Vector2 &p_v) const { return Vector2(x / p_v.x, y / p_v.y); }
	constexpr Vector2 operator*(real_t p_scalar) const { return Vector2(x * p_scalar, y * p_scalar); }
	// The scalar comes by value, so v *= v.x is sound: (2, 3) becomes (4, 6), not (4, 12).
	constexpr void operator*=(real_t p_scalar) {
		x *= p_scalar;
		y *= p_scalar;
	}
	constexpr Vector2 operator/(real_t p_scalar) const { return Vector2(x / p_scalar, y / p_scalar); }
	constexpr void operator/=(real_t p_scalar) {
		x /= p_scalar;
		y /= p_scalar;
	}
	constexpr Vector2 operator-() const { return Vector2(-x, -y); }

	constexpr bool operator==(const Vector2 &p_v) const { return x == p_v.x && y == p_v.y; }
	constexpr bool operator!=(const Vector2 &p_v) const { return x != p_v.x || y != p_v.y; }

	constexpr Vector2() = default;
	constexpr Vector2(real_t p_x, real_t p_y) :
			x(p_x), y(p_y) {}
};

// One overload per scalar type: with float and double alone, an int on the left would convert
// equally well to either and the call would be ambiguous.
constexpr Vector2 operator*(float p_scalar, const Vector2 &p_vec) { return p_vec * p_scalar; }
constexpr Vector2 operator*(double p_scalar, const Vector2 &p_vec) { return p_vec * (real_t)p_scalar; }
constexpr Vector2 operator*(int32_t p_scalar, const Vector2 &p_vec) { return p_vec * (real_t)p_scalar; }
constexpr Vector2 operator*(int64_t p_scalar, const Vector2 &p_vec) { return p_vec * (real_t)p_scalar; }

} // namespace godot
