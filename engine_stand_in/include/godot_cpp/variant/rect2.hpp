#pragma once

// An axis-aligned 2D rectangle of real_t: its position (the corner of least coordinates) and size.

#include <godot_cpp/variant/vector2.hpp>

namespace godot {

struct [[nodiscard]] Rect2 {
	Vector2 position;
	Vector2 size;

	bool operator==(const Rect2 &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2 &p_rect) const { return !(*this == p_rect); }

	constexpr Rect2() = default;
	Rect2(const Vector2 &p_position, const Vector2 &p_size) :
			position(p_position), size(p_size) {}
	Rect2(real_t p_x, real_t p_y, real_t p_width, real_t p_height) :
			position(p_x, p_y), size(p_width, p_height) {}
};

} // namespace godot
