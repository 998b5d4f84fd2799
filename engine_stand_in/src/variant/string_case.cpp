// Case mapping of String: ASCII, Latin-1, Latin Extended-A, basic Greek and Cyrillic, with the
// engine's one-way mappings (U+0131 dotless i and U+017F long s upper-case to 'I' and 'S').

#include "godot_cpp/variant/string.hpp"
#include <stand_in/engine_calls.hpp>

namespace godot {

namespace {

// Says which code points of a range are mapped. Where upper and lower case alternate, only every
// second one is.
enum class Parity {
	ANY,
	ODD,
	EVEN,
};

// Both ends are inclusive, and delta is added to the code point.
struct CaseRange {
	char32_t first;
	char32_t last;
	int32_t delta;
	Parity parity = Parity::ANY;
};

// Ranges must not overlap, because the first one containing a character decides. U+0101 is odd and
// becomes U+0100, which itself stays. Gaps are deliberate: U+00F7, the division sign, lies between
// two letter ranges. U+03C2 and U+03C3 both become U+03A3.
constexpr CaseRange UPPER_RANGES[] = {
	{ 'a', 'z', -32 },
	{ 0x00b5, 0x00b5, 0x039c - 0x00b5 },
	{ 0x00e0, 0x00f6, -32 },
	{ 0x00f8, 0x00fe, -32 },
	{ 0x00ff, 0x00ff, 0x0178 - 0x00ff },
	{ 0x0100, 0x012f, -1, Parity::ODD },
	{ 0x0131, 0x0131, 'I' - 0x0131 },
	{ 0x0132, 0x0137, -1, Parity::ODD },
	{ 0x0139, 0x0148, -1, Parity::EVEN },
	{ 0x014a, 0x0177, -1, Parity::ODD },
	{ 0x017a, 0x017e, -1, Parity::EVEN },
	{ 0x017f, 0x017f, 'S' - 0x017f },
	{ 0x03ac, 0x03ac, 0x0386 - 0x03ac },
	{ 0x03ad, 0x03af, 0x0388 - 0x03ad },
	{ 0x03b1, 0x03c1, -32 },
	{ 0x03c2, 0x03c2, 0x03a3 - 0x03c2 },
	{ 0x03c3, 0x03cb, -32 },
	{ 0x03cc, 0x03cc, 0x038c - 0x03cc },
	{ 0x03cd, 0x03ce, 0x038e - 0x03cd },
	{ 0x0430, 0x044f, -32 },
	{ 0x0450, 0x045f, -80 },
};

// Not an exact inverse of the upper-case table: U+03A3 becomes U+03C3, so U+03C2 does not come
// back after upper and lower.
constexpr CaseRange LOWER_RANGES[] = {
	{ 'A', 'Z', 32 },
	{ 0x00c0, 0x00d6, 32 },
	{ 0x00d8, 0x00de, 32 },
	{ 0x0100, 0x012f, 1, Parity::EVEN },
	{ 0x0130, 0x0130, 'i' - 0x0130 },
	{ 0x0132, 0x0137, 1, Parity::EVEN },
	{ 0x0139, 0x0148, 1, Parity::ODD },
	{ 0x014a, 0x0177, 1, Parity::EVEN },
	{ 0x0178, 0x0178, 0x00ff - 0x0178 },
	{ 0x0179, 0x017e, 1, Parity::ODD },
	{ 0x0386, 0x0386, 0x03ac - 0x0386 },
	{ 0x0388, 0x038a, 0x03ad - 0x0388 },
	{ 0x038c, 0x038c, 0x03cc - 0x038c },
	{ 0x038e, 0x038f, 0x03cd - 0x038e },
	{ 0x0391, 0x03a1, 32 },
	{ 0x03a3, 0x03ab, 32 },
	{ 0x0400, 0x040f, 80 },
	{ 0x0410, 0x042f, 32 },
};

template <size_t N>
char32_t map_case(const CaseRange (&p_ranges)[N], char32_t p_char) {
	for (const CaseRange &range : p_ranges) {
		if (p_char < range.first || p_char > range.last) {
			continue;
		}
		const bool odd = (p_char & 1) != 0;
		// For EVEN the left comparison is false, so it matches when odd is false.
		if (range.parity == Parity::ANY || (range.parity == Parity::ODD) == odd) {
			return char32_t(int32_t(p_char) + range.delta);
		}
		// The other parity is already in the wanted case.
		return p_char;
	}
	return p_char;
}

} // namespace

String String::to_upper() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	String result = *this;
	// The copy may share its block with this String; write() gives it a block of its own before
	// anything changes. Each code point maps to exactly one, so the length stays.
	char32_t *code_points = result._data.write();
	for (size_t i = 0; i < result._data.size(); i++) {
		code_points[i] = map_case(UPPER_RANGES, code_points[i]);
	}
	return result;
}

String String::to_lower() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	String result = *this;
	char32_t *code_points = result._data.write();
	for (size_t i = 0; i < result._data.size(); i++) {
		code_points[i] = map_case(LOWER_RANGES, code_points[i]);
	}
	return result;
}

} // namespace godot
