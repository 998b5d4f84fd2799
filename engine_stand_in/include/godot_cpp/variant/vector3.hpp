/*
 * Holds three reals by value and defines their arithmetic, products, length and normalization
 * inline in the header. The struct declares the operators and the definitions follow it; compound
 * operators change the vector and return it, binary ones return a new one. Normalizing builds on
 * the finiteness test and the squared length, and the copying form runs the in-place form on a
 * copy, so both share one set of edge cases.
 */
#pragma once

// A 3D vector of real_t (float) components, with godot-cpp's formulas in godot-cpp's order of
// operations: sums run x, then y, then z.

#include <godot_cpp/core/math.hpp>

namespace godot {

// A forward declaration is enough to declare functions returning Vector2; code that calls them
// needs the full type.
struct Vector2;

struct [[nodiscard]] Vector3 {
	static constexpr int AXIS_COUNT = 3;

	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	real_t x = 0.0f;
	real_t y = 0.0f;
	real_t z = 0.0f;

	// Index 0 is x, 1 is y and any other value is z, without a range check.
	constexpr real_t &operator[](int p_axis) { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }
	constexpr const real_t &operator[](int p_axis) const { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }

	// (x·x + y·y) + z·z, and its square root.
	_FORCE_INLINE_ real_t length() const;
	_FORCE_INLINE_ real_t length_squared() const;

	// A vector that is not finite, or of squared length zero, becomes (0, 0, 0).
	_FORCE_INLINE_ void normalize();
	_FORCE_INLINE_ Vector3 normalized() const;

	_FORCE_INLINE_ void zero() { x = y = z = 0; }

	_FORCE_INLINE_ real_t dot(const Vector3 &p_with) const;
	_FORCE_INLINE_ Vector3 cross(const Vector3 &p_with) const;
	_FORCE_INLINE_ Vector3 abs() const { return Vector3(Math::abs(x), Math::abs(y), Math::abs(z)); }

	bool is_finite() const { return Math::is_finite(x) && Math::is_finite(y) && Math::is_finite(z); }

	// Octahedral encoding of a direction into [0, 1]²; the tangent form keeps its sign in y.
	Vector2 octahedron_encode() const;
	Vector2 octahedron_tangent_encode(float p_sign) const;

	constexpr Vector3 &operator+=(const Vector3 &p_v);
	constexpr Vector3 operator+(const Vector3 &p_v) const;
	constexpr Vector3 &operator-=(const Vector3 &p_v);
	constexpr Vector3 operator-(const Vector3 &p_v) const;
	constexpr Vector3 &operator*=(const Vector3 &p_v);
	constexpr Vector3 operator*(const Vector3 &p_v) const;
	constexpr Vector3 &operator/=(const Vector3 &p_v);
	constexpr Vector3 operator/(const Vector3 &p_v) const;
	constexpr Vector3 &operator*=(real_t p_scalar);
	constexpr Vector3 operator*(real_t p_scalar) const;
	constexpr Vector3 &operator/=(real_t p_scalar);
	constexpr Vector3 operator/(real_t p_scalar) const;
	constexpr Vector3 operator-() const;

	constexpr bool operator==(const Vector3 &p_v) const;
	constexpr bool operator!=(const Vector3 &p_v) const;

	constexpr Vector3() = default;
	constexpr Vector3(real_t p_x, real_t p_y, real_t p_z) :
			x(p_x), y(p_y), z(p_z) {}
};

// Returns the vector itself, so compound assignments can be chained, unlike those of Vector2,
// which return void.
constexpr Vector3 &Vector3::operator+=(const Vector3 &p_v) {
	x += p_v.x;
	y += p_v.y;
	z += p_v.z;
	return *this;
}

constexpr Vector3 Vector3::operator+(const Vector3 &p_v) const {
	return Vector3(x + p_v.x, y + p_v.y, z + p_v.z);
}

constexpr Vector3 &Vector3::operator-=(const Vector3 &p_v) {
	x -= p_v.x;
	y -= p_v.y;
	z -= p_v.z;
	return *this;
}

constexpr Vector3 Vector3::operator-(const Vector3 &p_v) const {
	return Vector3(x - p_v.x, y - p_v.y, z - p_v.z);
}

constexpr Vector3 &Vector3::operator*=(const Vector3 &p_v) {
	x *= p_v.x;
	y *= p_v.y;
	z *= p_v.z;
	return *this;
}

// Component-wise, neither dot nor cross: (1, 2, 3) * (4, 5, 6) is (4, 10, 18).
constexpr Vector3 Vector3::operator*(const Vector3 &p_v) const {
	return Vector3(x * p_v.x, y * p_v.y, z * p_v.z);
}

constexpr Vector3 &Vector3::operator/=(const Vector3 &p_v) {
	x /= p_v.x;
	y /= p_v.y;
	z /= p_v.z;
	return *this;
}

constexpr Vector3 Vector3::operator/(const Vector3 &p_v) const {
	return Vector3(x / p_v.x, y / p_v.y, z / p_v.z);
}

// Taking the scalar by value keeps v *= v.x correct, as x is overwritten before y and z are
// scaled.
constexpr Vector3 &Vector3::operator*=(real_t p_scalar) {
	x *= p_scalar;
	y *= p_scalar;
	z *= p_scalar;
	return *this;
}

constexpr Vector3 Vector3::operator*(real_t p_scalar) const {
	return Vector3(x * p_scalar, y * p_scalar, z * p_scalar);
}

constexpr Vector3 &Vector3::operator/=(real_t p_scalar) {
	x /= p_scalar;
	y /= p_scalar;
	z /= p_scalar;
	return *this;
}

constexpr Vector3 Vector3::operator/(real_t p_scalar) const {
	return Vector3(x / p_scalar, y / p_scalar, z / p_scalar);
}

constexpr Vector3 Vector3::operator-() const {
	return Vector3(-x, -y, -z);
}

// Component-wise: a NaN component never compares equal, and -0 equals +0.
constexpr bool Vector3::operator==(const Vector3 &p_v) const {
	return x == p_v.x && y == p_v.y && z == p_v.z;
}

// The exact opposite of ==, NaN included: a vector with a NaN component differs even from itself.
constexpr bool Vector3::operator!=(const Vector3 &p_v) const {
	return x != p_v.x || y != p_v.y || z != p_v.z;
}

// Scalar on the left; spelled out per type so that integers do not pick another conversion.
constexpr Vector3 operator*(float p_scalar, const Vector3 &p_vec) { return p_vec * p_scalar; }
// The scalar is narrowed to real_t before multiplying, so the product has real_t precision
// whatever the argument type.
constexpr Vector3 operator*(double p_scalar, const Vector3 &p_vec) { return p_vec * (real_t)p_scalar; }
constexpr Vector3 operator*(int32_t p_scalar, const Vector3 &p_vec) { return p_vec * (real_t)p_scalar; }
constexpr Vector3 operator*(int64_t p_scalar, const Vector3 &p_vec) { return p_vec * (real_t)p_scalar; }

real_t Vector3::dot(const Vector3 &p_with) const {
	return x * p_with.x + y * p_with.y + z * p_with.z;
}

// Operand order matters: (1, 0, 0) cross (0, 1, 0) gives z = 1 * 1 - 0 * 0 = 1, hence (0, 0, 1),
// and swapping the two gives z = -1.
Vector3 Vector3::cross(const Vector3 &p_with) const {
	return Vector3(
			(y * p_with.z) - (z * p_with.y),
			(z * p_with.x) - (x * p_with.z),
			(x * p_with.y) - (y * p_with.x));
}

real_t Vector3::length_squared() const {
	real_t x2 = x * x;
	real_t y2 = y * y;
	real_t z2 = z * z;
	return x2 + y2 + z2;
}

real_t Vector3::length() const {
	return Math::sqrt(length_squared());
}

void Vector3::normalize() {
	// Must come before the division: an infinite component over an infinite length would give NaN.
	if (!is_finite()) {
		zero();
		return;
	}
	real_t l = length_squared();
	// The test is on the squared length, so a tiny non-zero vector can also end as zero: with
	// float components, (1e-30, 0, 0) squares to 1e-60, which underflows to 0.
	if (l == 0) {
		zero();
	} else {
		// From here l is the length itself. For (3, 0, 4) it goes from 25 to 5, and the result is
		// (0.6, 0, 0.8).
		l = Math::sqrt(l);
		x /= l;
		y /= l;
		z /= l;
	}
}

Vector3 Vector3::normalized() const {
	// Works on a copy, so the original keeps its length.
	Vector3 v = *this;
	v.normalize();
	return v;
}

} // namespace godot
