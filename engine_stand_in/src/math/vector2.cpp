/*
 * Computes lengths, products and unit vectors in 2D.
 */
#include <godot_cpp/variant/vector2.hpp>

namespace godot {

real_t Vector2::length() const {
	return Math::sqrt(x * x + y * y);
}

real_t Vector2::length_squared() const {
	return x * x + y * y;
}

void Vector2::normalize() {
	// An infinite or NaN component would spoil the division, so the result is zero.
	if (!is_finite()) {
		zero();
		return;
	}
	real_t l = length_squared();
	if (l == 0) {
		zero();
	} else {
		l = Math::sqrt(l);
		x /= l;
		y /= l;
	}
}

Vector2 Vector2::normalized() const {
	Vector2 v = *this;
	v.normalize();
	return v;
}

real_t Vector2::dot(const Vector2 &p_other) const {
	return x * p_other.x + y * p_other.y;
}

// Positive when p_other lies from x towards y: (1, 0) and (0, 1) give 1.
real_t Vector2::cross(const Vector2 &p_other) const {
	return x * p_other.y - y * p_other.x;
}

} // namespace godot
