#pragma once

// A rotation as a quaternion (x, y, z, w). The default is the identity (0, 0, 0, 1).

#include <godot_cpp/core/math.hpp>

namespace godot {

struct [[nodiscard]] Quaternion {
	real_t x = 0.0f;
	real_t y = 0.0f;
	real_t z = 0.0f;
	real_t w = 1.0f;

	// (x·x' + y·y') + z·z' + w·w', in that order.
	constexpr real_t dot(const Quaternion &p_q) const { return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w; }
	constexpr real_t length_squared() const { return dot(*this); }

	constexpr bool operator==(const Quaternion &p_q) const { return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w; }
	constexpr bool operator!=(const Quaternion &p_q) const { return !(*this == p_q); }

	constexpr Quaternion() = default;
	constexpr Quaternion(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
};

} // namespace godot
