#pragma once

// An RGBA colour of four float channels. The default colour is opaque black (0, 0, 0, 1).

#include <godot_cpp/core/math.hpp>

#include <cstdint>

namespace godot {

class String;

struct [[nodiscard]] Color {
	float r = 0.0f;
	float g = 0.0f;
	float b = 0.0f;
	float a = 1.0f;

	constexpr float &operator[](int p_idx) { return p_idx == 0 ? r : (p_idx == 1 ? g : (p_idx == 2 ? b : a)); }
	constexpr const float &operator[](int p_idx) const { return p_idx == 0 ? r : (p_idx == 1 ? g : (p_idx == 2 ? b : a)); }

	// Every channel, alpha included, is scaled.
	constexpr Color operator*(float p_scalar) const { return Color(r * p_scalar, g * p_scalar, b * p_scalar, a * p_scalar); }
	constexpr void operator*=(float p_scalar) {
		r *= p_scalar;
		g *= p_scalar;
		b *= p_scalar;
		a *= p_scalar;
	}

	constexpr bool operator==(const Color &p_color) const { return r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a; }
	constexpr bool operator!=(const Color &p_color) const { return !(*this == p_color); }

	bool is_finite() const { return Math::is_finite(r) && Math::is_finite(g) && Math::is_finite(b) && Math::is_finite(a); }

	constexpr Color() = default;
	constexpr Color(float p_r, float p_g, float p_b, float p_a = 1.0f) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}
	// The channels of p_c with another alpha.
	constexpr Color(const Color &p_c, float p_a) :
			r(p_c.r), g(p_c.g), b(p_c.b), a(p_a) {}

	// RGBA8 packed as 0xRRGGBBAA.
	static Color hex(uint32_t p_hex);
	// "rgb", "rgba", "rrggbb" or "rrggbbaa" in hex digits, with or without a leading '#'.
	static bool html_is_valid(const String &p_color);
	// Reads a code as the engine does (not every bad digit is caught, see color.cpp); a code it
	// cannot read prints the engine's error and gives Color(), an empty one gives Color() silently.
	static Color html(const String &p_rgba);
};

constexpr Color operator*(float p_scalar, const Color &p_color) { return p_color * p_scalar; }

} // namespace godot
