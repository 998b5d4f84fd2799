// String's Unicode conversions, with the engine's rules for what it keeps, what it replaces with
// U+FFFD and what it reports. Decoding stops at the first NUL byte or unit even when a length is
// given; a BOM at the start is skipped. UTF-8 input is checked strictly (overlong forms, encoded
// surrogates and code points past U+10FFFF become U+FFFD), UTF-16 input keeps unpaired
// surrogates as they are, and text given as code points (char32_t, a 32-bit wchar_t, chr, +=)
// has its NUL, surrogates and out-of-range values replaced. The encoders write what the String
// holds, surrogates included. Where the engine itself would leave memory unset or write past
// its buffer, the stand-in stops the test and names the hazard.

#include "godot_cpp/variant/string.hpp"
#include <stand_in/engine_calls.hpp>

#include "stand_in/engine_log.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace godot {

namespace {

constexpr char32_t REPLACEMENT_CHAR = 0xfffd;

template <typename... Parts>
std::string joined(const Parts &...p_parts) {
	std::string text;
	(text.append(p_parts), ...);
	return text;
}

// How the engine words a Unicode problem: "critical" when characters were lost to U+FFFD.
enum class Loss : bool {
	NONE,
	REPLACED,
};

void report_unicode(const std::string &p_message, Loss p_loss) {
	const char *prefix = p_loss == Loss::REPLACED
			? "Unicode parsing error, some characters were replaced with \xEF\xBF\xBD (U+FFFD): "
			: "Unicode parsing error: ";
	stand_in::print_engine_message(joined(prefix, p_message), false);
}

// Lower-case hexadecimal without padding, as the engine formats "%x".
std::string hex(uint32_t p_value) {
	char digits[9];
	std::snprintf(digits, sizeof(digits), "%x", p_value);
	return digits;
}

std::string hex_bytes(std::initializer_list<uint8_t> p_bytes) {
	std::string text;
	for (const uint8_t byte : p_bytes) {
		text += joined(text.empty() ? "" : " ", hex(byte));
	}
	return text;
}

[[noreturn]] void stop_on_engine_hazard(const std::string &p_hazard) {
	std::fprintf(stderr, "%s\n", p_hazard.c_str());
	std::fflush(stderr);
	std::abort();
}

bool is_surrogate(char32_t p_char) { return (p_char & 0xfffff800) == 0xd800; }
bool is_high_surrogate(char32_t p_unit) { return (p_unit & 0xfffffc00) == 0xd800; }
bool is_low_surrogate(char32_t p_unit) { return (p_unit & 0xfffffc00) == 0xdc00; }
bool is_continuation(uint8_t p_byte) { return (p_byte & 0xc0) == 0x80; }

// One code point given as such: NUL, surrogates and values past U+10FFFF become U+FFFD.
char32_t checked_code_point(char32_t p_char) {
	if (p_char == 0) {
		report_unicode("Unexpected NUL character", Loss::REPLACED);
		return REPLACEMENT_CHAR;
	}
	if (is_surrogate(p_char)) {
		report_unicode(joined("Unpaired surrogate (", hex(p_char), ")"), Loss::REPLACED);
		return REPLACEMENT_CHAR;
	}
	if (p_char > 0x10ffff) {
		report_unicode(joined("Invalid unicode codepoint (", hex(p_char), ")"), Loss::REPLACED);
		return REPLACEMENT_CHAR;
	}
	return p_char;
}

// A lead byte and the bytes after it; at() reads 0 past the end of the input, as the engine does.
struct Utf8Sequence {
	const uint8_t *bytes;
	int64_t available; // bytes from the lead byte to the end of the input

	uint8_t at(int64_t p_offset) const { return p_offset < available ? bytes[p_offset] : 0; }
};

// Reports a 3- or 4-byte sequence whose byte p_good is missing (0) or wrong, and answers how many
// bytes its U+FFFD takes: one when cut short; the right prefix when a wrong byte follows it.
int64_t reject_sequence(const Utf8Sequence &p_sequence, int64_t p_good) {
	const uint8_t lead = p_sequence.at(0);
	std::string before = hex(lead);
	for (int64_t k = 1; k < p_good; k++) {
		before += joined(" ", hex(p_sequence.at(k)));
	}
	const uint8_t wrong = p_sequence.at(p_good);
	if (wrong == 0) {
		report_unicode(joined("Missing ", before, " UTF-8 continuation byte"), Loss::REPLACED);
		return 1;
	}
	report_unicode(joined("Byte ", hex(wrong), " is not a correct continuation byte after ", before), Loss::NONE);
	return p_good;
}

// Decodes the sequence at p_sequence.bytes into r_code_point; answers how many bytes it used.
int64_t decode_utf8_sequence(const Utf8Sequence &p_sequence, char32_t &r_code_point) {
	const uint8_t lead = p_sequence.at(0);
	r_code_point = REPLACEMENT_CHAR;
	if (lead < 0x80) {
		r_code_point = lead;
		return 1;
	}
	if ((lead & 0xe0) == 0xc0) {
		if (p_sequence.available < 2) {
			report_unicode(joined("Missing ", hex(lead), " UTF-8 continuation byte"), Loss::REPLACED);
			return 1;
		}
		const uint8_t second = p_sequence.at(1);
		if (!is_continuation(second)) {
			report_unicode(joined("Byte ", hex(second), " is not a correct continuation byte after ", hex(lead)), Loss::NONE);
			return 1;
		}
		const char32_t code = (char32_t(lead & 0x1f) << 6) | (second & 0x3f);
		if (code < 0x80) {
			report_unicode(joined("Overlong encoding (", hex_bytes({ lead, second }), ")"), Loss::NONE);
			return 1;
		}
		r_code_point = code;
		return 2;
	}
	int64_t length;
	uint8_t second_min;
	uint8_t second_max;
	if ((lead & 0xf0) == 0xe0) {
		length = 3;
		second_min = lead == 0xe0 ? 0xa0 : 0x80; // no overlong forms
		second_max = lead == 0xed ? 0x9f : 0xbf; // no surrogates
	} else if ((lead & 0xf8) == 0xf0) {
		length = 4;
		second_min = lead == 0xf0 ? 0x90 : 0x80; // no overlong forms
		second_max = lead == 0xf4 ? 0x8f : 0xbf; // nothing past U+10FFFF from F4
	} else {
		report_unicode(joined("Invalid UTF-8 leading byte (", hex(lead), ")"), Loss::REPLACED);
		return 1;
	}
	const uint8_t second = p_sequence.at(1);
	if (second == 0 || second < second_min || second > second_max) {
		return reject_sequence(p_sequence, 1);
	}
	char32_t code = ((char32_t(lead) & (length == 3 ? 0x0f : 0x07)) << 6) | (second & 0x3f);
	for (int64_t k = 2; k < length; k++) {
		const uint8_t next = p_sequence.at(k);
		if (next == 0 || !is_continuation(next)) {
			return reject_sequence(p_sequence, k);
		}
		code = (code << 6) | (next & 0x3f);
	}
	if (code > 0x10ffff) {
		// Lead bytes F5 to F7. The engine has replaced the value before it reports it.
		report_unicode(joined("Invalid unicode codepoint (", std::to_string(uint32_t(REPLACEMENT_CHAR)), ")"), Loss::REPLACED);
		return 1;
	}
	r_code_point = code;
	return length;
}

bool has_utf8_bom(const char *p_utf8, int64_t p_length) {
	const auto byte = [&](int k) { return uint8_t(p_utf8[k]); };
	return (p_length < 0 || p_length >= 3) && byte(0) == 0xef && byte(1) == 0xbb && byte(2) == 0xbf;
}

char16_t byte_swapped(char16_t p_unit) { return char16_t((p_unit >> 8) | (p_unit << 8)); }

// Appends p_char as UTF-8 the way the engine does for any 32-bit value it can size.
void append_utf8(std::string &r_bytes, char32_t p_char) {
	int continuation;
	uint8_t lead_bits;
	if (p_char <= 0x7f) {
		r_bytes += char(p_char);
		return;
	} else if (p_char <= 0x7ff) {
		continuation = 1, lead_bits = 0xc0;
	} else if (p_char <= 0xffff) {
		continuation = 2, lead_bits = 0xe0;
	} else if (p_char <= 0x1fffff) {
		continuation = 3, lead_bits = 0xf0;
	} else if (p_char <= 0x3ffffff) {
		continuation = 4, lead_bits = 0xf8;
	} else {
		continuation = 5, lead_bits = 0xfc;
	}
	r_bytes += char(lead_bits | (p_char >> (6 * continuation)));
	for (int k = continuation - 1; k >= 0; k--) {
		r_bytes += char(0x80 | ((p_char >> (6 * k)) & 0x3f));
	}
}

} // namespace

String::String(const wchar_t *p_wide) {
	const stand_in::crossing::EngineSide engine_side;
	if constexpr (sizeof(wchar_t) == 2) {
		*this = utf16(reinterpret_cast<const char16_t *>(p_wide));
	} else {
		*this = String(reinterpret_cast<const char32_t *>(p_wide));
	}
}

String::String(const char16_t *p_utf16) {
	const stand_in::crossing::EngineSide engine_side;
	*this = utf16(p_utf16);
}

String::String(const char32_t *p_utf32) {
	if (p_utf32 == nullptr) {
		return;
	}
	const int64_t length = int64_t(std::char_traits<char32_t>::length(p_utf32));
	char32_t *code_points = _data.resize(size_t(length));
	for (int64_t i = 0; i < length; i++) {
		code_points[i] = checked_code_point(p_utf32[i]);
	}
}

String String::chr(char32_t p_char) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	const char32_t code_point = checked_code_point(p_char);
	return String(std::u32string_view(&code_point, 1));
}

String &String::operator+=(char32_t p_char) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const char32_t code_point = checked_code_point(p_char);
	_data.append(std::u32string_view(&code_point, 1));
	return *this;
}

String String::utf8(const char *p_utf8, int64_t p_length) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	if (p_utf8 == nullptr) {
		return String();
	}
	if (has_utf8_bom(p_utf8, p_length)) {
		p_utf8 += 3;
		p_length = p_length < 0 ? p_length : p_length - 3;
	}
	if (p_length < 0) {
		p_length = int64_t(std::strlen(p_utf8));
	}
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(p_utf8);
	std::u32string decoded;
	decoded.reserve(size_t(p_length));
	for (int64_t i = 0; i < p_length && bytes[i] != 0;) {
		char32_t code_point;
		i += decode_utf8_sequence({ bytes + i, p_length - i }, code_point);
		decoded += code_point;
	}
	return String(std::move(decoded));
}

String String::utf16(const char16_t *p_utf16, int64_t p_length) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	if (p_utf16 == nullptr) {
		return String();
	}
	bool swap = false;
	if ((p_length < 0 || p_length >= 1) && (p_utf16[0] == 0xfeff || p_utf16[0] == 0xfffe)) {
		swap = p_utf16[0] == 0xfffe;
		p_utf16++;
		p_length = p_length < 0 ? p_length : p_length - 1;
	}
	std::u32string decoded;
	char32_t previous = 0;
	bool high_pending = false;
	for (int64_t i = 0; (p_length < 0 || i < p_length) && p_utf16[i] != 0; i++) {
		const char32_t unit = swap ? byte_swapped(p_utf16[i]) : p_utf16[i];
		if (is_high_surrogate(unit)) {
			if (high_pending) {
				report_unicode(joined("Unpaired lead surrogate (", hex(previous), " [trail?] ", hex(unit), ")"), Loss::NONE);
				decoded += previous;
			}
			high_pending = true;
		} else if (is_low_surrogate(unit)) {
			if (high_pending) {
				decoded += 0x10000 + ((previous - 0xd800) << 10) + (unit - 0xdc00);
			} else {
				report_unicode(joined("Unpaired trail surrogate (", hex(previous), " [lead?] ", hex(unit), ")"), Loss::NONE);
				decoded += unit;
			}
			high_pending = false;
		} else {
			if (high_pending) {
				stop_on_engine_hazard(joined("unset code point: String::utf16 of the unpaired lead surrogate ", hex(previous),
						" before ", hex(unit), ", which the engine drops but still counts, leaving one code point of the result unwritten"));
			}
			decoded += unit;
		}
		previous = unit;
	}
	if (high_pending) {
		report_unicode(joined("Unpaired lead surrogate (", hex(previous), " [eol])"), Loss::NONE);
		decoded += previous;
	}
	return String(std::move(decoded));
}

CharString String::utf8() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	std::string bytes;
	bytes.reserve(_data.size());
	for (const char32_t c : _data.view()) {
		if (c > 0x7fffffff) {
			stop_on_engine_hazard(joined("heap overflow: String::utf8() of code point ", hex(c),
					", which the engine sizes as one byte and writes as three"));
		}
		if (c > 0x1fffff) {
			report_unicode(joined("Invalid unicode codepoint (", hex(c), ")"), Loss::NONE);
		}
		append_utf8(bytes, c);
	}
	return CharString(std::move(bytes));
}

// godot-cpp's ascii() is the engine's Latin-1 copy: code points past U+00FF become spaces.
CharString String::ascii() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	std::string bytes;
	bytes.reserve(_data.size());
	for (const char32_t c : _data.view()) {
		if (c > 0xff) {
			report_unicode(joined("Invalid unicode codepoint (", hex(c), "), cannot represent as ASCII/Latin-1"), Loss::NONE);
		}
		bytes += c <= 0xff ? char(c) : ' ';
	}
	return CharString(std::move(bytes));
}

Char16String String::utf16() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	std::u16string units;
	units.reserve(_data.size());
	for (const char32_t c : _data.view()) {
		if (c > 0x10ffff) {
			stop_on_engine_hazard(joined("heap overflow: String::utf16() of code point ", hex(c),
					", which the engine sizes as one unit and writes as two"));
		}
		if (c < 0x10000) {
			if (is_surrogate(c)) {
				report_unicode(joined("Unpaired surrogate (", hex(c), ")"), Loss::NONE);
			}
			units += char16_t(c);
		} else {
			units += char16_t(0xd800 + ((c - 0x10000) >> 10));
			units += char16_t(0xdc00 + ((c - 0x10000) & 0x3ff));
		}
	}
	return Char16String(std::move(units));
}

Char32String String::utf32() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	return Char32String(std::u32string(_data.view()));
}

CharWideString String::wide_string() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	std::wstring units;
	if constexpr (sizeof(wchar_t) == 2) {
		const Char16String narrow = utf16();
		units.assign(narrow.get_data(), narrow.get_data() + narrow.length());
	} else {
		units.assign(_data.view().begin(), _data.view().end());
	}
	return CharWideString(std::move(units));
}

} // namespace godot
