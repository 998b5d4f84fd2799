// Numbers to and from text, with the engine's lenient parsing rules and its number formatting.

#include "godot_cpp/variant/string.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/core/error_macros.hpp"
#include "stand_in/engine_log.hpp"

#include <cmath>
#include <cstdio>

namespace godot {

namespace {

bool is_digit(char32_t p_char) { return p_char >= '0' && p_char <= '9'; }

// Whether a double holds an integer that int64_t can represent exactly.
bool is_whole_int64(double p_number) {
	return std::isfinite(p_number) && p_number >= -9223372036854775808.0 && p_number < 9223372036854775808.0 &&
			p_number == double(int64_t(p_number));
}

String trim_fraction_zeros(std::string p_text) {
	if (p_text.find('.') != std::string::npos) {
		while (p_text.back() == '0') {
			p_text.pop_back();
		}
		if (p_text.back() == '.') {
			p_text.pop_back();
		}
	}
	return String(p_text.c_str());
}

// The decimals the engine shows by default: 14 significant digits for numbers above 10.
int default_decimals(double p_number, int p_significant) {
	const double magnitude = std::fabs(p_number);
	if (!std::isfinite(magnitude)) {
		return p_significant; // num() writes "inf" or "nan" without decimals
	}
	return magnitude > 10 ? p_significant - int(std::floor(std::log10(magnitude))) : p_significant;
}

} // namespace

// Every digit before the first '.' counts, whatever stands between them ("a1b2" is 12); a '-'
// seen while the value is still 0 flips the sign. Out of range prints an error and clamps.
int64_t String::to_int() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const int64_t end = find_char('.') >= 0 ? find_char('.') : length();
	uint64_t magnitude = 0;
	bool positive = true;
	for (int64_t i = 0; i < end; i++) {
		const char32_t c = get_data()[i];
		if (is_digit(c)) {
			const uint64_t limit = positive ? uint64_t(INT64_MAX) : uint64_t(INT64_MAX) + 1;
			const uint64_t digit = c - '0';
			if (magnitude > (limit - digit) / 10) {
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"overflow\" is true. Returning: positive ? INT64_MAX : INT64_MIN",
						"Cannot represent " + *this + " as a 64-bit signed integer, since the value is " + (positive ? "too large." : "too small."));
				return positive ? INT64_MAX : INT64_MIN;
			}
			magnitude = magnitude * 10 + digit;
		} else if (magnitude == 0 && c == '-') {
			positive = !positive;
		}
	}
	return positive ? int64_t(magnitude) : int64_t(0 - magnitude);
}

// The engine's own decimal parser: optional blanks and sign, a mantissa of digits with at most one
// point (only its first 18 digits count), an optional exponent; parsing stops at the first
// character that does not fit, and text without a mantissa is 0.
double String::to_float() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const char32_t *p = get_data();
	while (*p == ' ' || *p == '\t' || *p == '\n') {
		p++;
	}
	const bool negative = *p == '-';
	if (*p == '-' || *p == '+') {
		p++;
	}

	int mantissa_digits = 0;
	int point_at = -1;
	const char32_t *mantissa = p;
	for (; is_digit(*p) || (*p == '.' && point_at < 0); p++) {
		if (*p == '.') {
			point_at = mantissa_digits;
		} else {
			mantissa_digits++;
		}
	}
	if (point_at < 0) {
		point_at = mantissa_digits;
	}
	if (mantissa_digits == 0) {
		return negative ? -0.0 : 0.0;
	}

	const int used_digits = mantissa_digits > 18 ? 18 : mantissa_digits;
	int exponent = point_at - used_digits;
	int high = 0; // all but the last nine used digits
	int low = 0; // the last nine used digits
	for (int taken = 0; taken < used_digits; mantissa++) {
		if (*mantissa == '.') {
			continue;
		}
		int &part = (used_digits - taken > 9) ? high : low;
		part = 10 * part + int(*mantissa - '0');
		taken++;
	}
	double fraction = 1.0e9 * high + low;

	if (*p == 'e' || *p == 'E') {
		const char32_t *q = p + 1;
		const bool exponent_negative = *q == '-';
		if (*q == '-' || *q == '+') {
			q++;
		}
		if (is_digit(*q)) {
			int written = 0;
			for (; is_digit(*q); q++) {
				written = written > 100000 ? written : written * 10 + int(*q - '0');
			}
			exponent += exponent_negative ? -written : written;
		}
	}

	const bool divide = exponent < 0;
	int power = divide ? -exponent : exponent;
	if (power > 511) {
		power = 511;
		stand_in::print_engine_message("Exponent too high", true);
	}
	static const double powers_of_ten[] = { 10., 100., 1.0e4, 1.0e8, 1.0e16, 1.0e32, 1.0e64, 1.0e128, 1.0e256 };
	double scale = 1.0;
	for (int bit = 0; power != 0; power >>= 1, bit++) {
		if (power & 1) {
			scale *= powers_of_ten[bit];
		}
	}
	fraction = divide ? fraction / scale : fraction * scale;
	return negative ? -fraction : fraction;
}

String String::num(double p_number, int p_decimals) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	if (std::isnan(p_number)) {
		return "nan";
	}
	if (std::isinf(p_number)) {
		return std::signbit(p_number) ? "-inf" : "inf";
	}
	if (p_decimals < 0) {
		p_decimals = default_decimals(p_number, 14);
	}
	p_decimals = p_decimals < 0 ? 0 : (p_decimals > 32 ? 32 : p_decimals);
	char text[400];
	std::snprintf(text, sizeof(text), "%.*f", p_decimals, p_number);
	return trim_fraction_zeros(text);
}

// As godot-cpp's own num_real: num_int64 (and ".0" added to it) or num, each counted for itself.
String String::num_real(double p_number, bool p_trailing) {
	if (is_whole_int64(p_number)) {
		return p_trailing ? num_int64(int64_t(p_number)) + ".0" : num_int64(int64_t(p_number));
	}
	return num(p_number, default_decimals(p_number, 14));
}

// As godot-cpp's own num_real: num_int64 (and ".0" added to it) or num, each counted for itself.
String String::num_real(float p_number, bool p_trailing) {
	if (is_whole_int64(p_number)) {
		return p_trailing ? num_int64(int64_t(p_number)) + ".0" : num_int64(int64_t(p_number));
	}
	return num(p_number, default_decimals(p_number, 6));
}

String String::num_uint64(uint64_t p_number, int p_base, bool p_capitalize_hex) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	const char *digits = p_capitalize_hex ? "0123456789ABCDEF" : "0123456789abcdef";
	std::u32string text;
	do {
		text.insert(text.begin(), char32_t(digits[p_number % uint64_t(p_base)]));
		p_number /= uint64_t(p_base);
	} while (p_number != 0);
	return String(std::move(text));
}

String String::num_int64(int64_t p_number, int p_base, bool p_capitalize_hex) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	const uint64_t magnitude = p_number < 0 ? 0 - uint64_t(p_number) : uint64_t(p_number);
	const String digits = num_uint64(magnitude, p_base, p_capitalize_hex);
	return p_number < 0 ? "-" + digits : digits;
}

String itos(int64_t p_value) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return String::num_int64(p_value);
}

String uitos(uint64_t p_value) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return String::num_uint64(p_value);
}

String rtos(double p_value) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return String::num(p_value);
}

} // namespace godot
