#pragma once

// An axis-aligned 2D rectangle of 32-bit integers: its position and size.

#include <godot_cpp/variant/vector2i.hpp>

namespace godot {

struct [[nodiscard]] Rect2i {
	Vector2i position;
	Vector2i size;

	bool operator==(const Rect2i &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2i &p_rect) const { return !(*this == p_rect); }

	constexpr Rect2i() = default;
	Rect2i(const Vector2i &p_position, const Vector2i &p_size) :
			position(p_position), size(p_size) {}
	Rect2i(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) :
			position(p_x, p_y), size(p_width, p_height) {}
};

} // namespace godot
