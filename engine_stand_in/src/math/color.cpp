#include <godot_cpp/variant/color.hpp>

#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/variant/string.hpp>

namespace godot {

namespace {

// The value of one hex digit, or -1.
int hex_digit(char32_t p_char) {
	if (p_char >= '0' && p_char <= '9') {
		return int(p_char - '0');
	}
	if (p_char >= 'a' && p_char <= 'f') {
		return int(p_char - 'a') + 10;
	}
	if (p_char >= 'A' && p_char <= 'F') {
		return int(p_char - 'A') + 10;
	}
	return -1;
}

String without_hash(const String &p_code) {
	return !p_code.is_empty() && p_code[0] == '#' ? p_code.substr(1) : p_code;
}

bool is_code_length(int64_t p_length) {
	return p_length == 3 || p_length == 4 || p_length == 6 || p_length == 8;
}

} // namespace

Color Color::hex(uint32_t p_hex) {
	const float alpha = float(p_hex & 0xFF) / 255.0f;
	const float blue = float((p_hex >> 8) & 0xFF) / 255.0f;
	const float green = float((p_hex >> 16) & 0xFF) / 255.0f;
	const float red = float((p_hex >> 24) & 0xFF) / 255.0f;
	return Color(red, green, blue, alpha);
}

bool Color::html_is_valid(const String &p_color) {
	const String code = without_hash(p_color);
	if (!is_code_length(code.length())) {
		return false;
	}
	for (int64_t i = 0; i < code.length(); i++) {
		if (hex_digit(code[i]) < 0) {
			return false;
		}
	}
	return true;
}

// One digit a channel in the short forms (scaled by 15), two in the long ones (by 255); alpha
// is 1 unless the code carries it. As in the engine, a pair counts as 16 * first + second with a
// bad digit worth -1, and only a negative channel is refused: a bad second digit after a nonzero
// first one passes (html_is_valid refuses it).
Color Color::html(const String &p_rgba) {
	if (p_rgba.is_empty()) {
		return Color();
	}
	const String code = without_hash(p_rgba);
	if (!is_code_length(code.length())) {
		ERR_FAIL_V_MSG(Color(), "Invalid color code: " + p_rgba + ".");
	}
	const bool shorthand = code.length() < 5;
	const int64_t digits = shorthand ? 1 : 2;
	const float scale = shorthand ? 15.0f : 255.0f;
	float channels[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
	for (int64_t c = 0; c * digits < code.length(); c++) {
		const int value = shorthand ? hex_digit(code[c]) : hex_digit(code[2 * c]) * 16 + hex_digit(code[2 * c + 1]);
		if (value < 0) {
			ERR_FAIL_V_MSG(Color(), "Invalid color code: " + p_rgba + ".");
		}
		channels[c] = float(value) / scale;
	}
	return Color(channels[0], channels[1], channels[2], channels[3]);
}

} // namespace godot
