#pragma once

// A 2D affine transform: the x and y axes and the origin as three columns. The default is the
// identity.

#include <godot_cpp/variant/vector2.hpp>

namespace godot {

struct [[nodiscard]] Transform2D {
	Vector2 columns[3] = { Vector2(1, 0), Vector2(0, 1), Vector2() };

	bool operator==(const Transform2D &p_t) const {
		return columns[0] == p_t.columns[0] && columns[1] == p_t.columns[1] && columns[2] == p_t.columns[2];
	}
	bool operator!=(const Transform2D &p_t) const { return !(*this == p_t); }

	Transform2D() = default;
	Transform2D(real_t p_xx, real_t p_xy, real_t p_yx, real_t p_yy, real_t p_ox, real_t p_oy) :
			columns{ Vector2(p_xx, p_xy), Vector2(p_yx, p_yy), Vector2(p_ox, p_oy) } {}
	Transform2D(const Vector2 &p_x, const Vector2 &p_y, const Vector2 &p_origin) :
			columns{ p_x, p_y, p_origin } {}
};

} // namespace godot
