/*
 * Converts between UTF-16 and UTF-8 one code point at a time, each direction decoding from its
 * input and appending in the other encoding. They treat bad input differently: an unpaired
 * surrogate makes the conversion to UTF-8 return nothing, whereas malformed UTF-8 is replaced and
 * decoding goes on.
 */
#include "utf_text.hpp"

namespace mirn {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char32_t p_unit) {
	return p_unit >= 0xD800 && p_unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t p_unit) {
	return p_unit >= 0xDC00 && p_unit <= 0xDFFF;
}

void append_utf8(std::string &r_text, char32_t p_code_point) {
	if (p_code_point < 0x80) {
		r_text += static_cast<char>(p_code_point);
	} else if (p_code_point < 0x800) {
		r_text += static_cast<char>(0xC0 | (p_code_point >> 6));
		r_text += static_cast<char>(0x80 | (p_code_point & 0x3F));
	} else if (p_code_point < 0x10000) {
		// U+20AC takes this branch and becomes the bytes E2 82 AC.
		r_text += static_cast<char>(0xE0 | (p_code_point >> 12));
		r_text += static_cast<char>(0x80 | ((p_code_point >> 6) & 0x3F));
		r_text += static_cast<char>(0x80 | (p_code_point & 0x3F));
	} else {
		r_text += static_cast<char>(0xF0 | (p_code_point >> 18));
		r_text += static_cast<char>(0x80 | ((p_code_point >> 12) & 0x3F));
		r_text += static_cast<char>(0x80 | ((p_code_point >> 6) & 0x3F));
		r_text += static_cast<char>(0x80 | (p_code_point & 0x3F));
	}
}

void append_utf16(std::wstring &r_text, char32_t p_code_point) {
	if (p_code_point < 0x10000) {
		r_text += static_cast<wchar_t>(p_code_point);
	} else {
		// The 20 bits left after subtracting 0x10000 are split in halves: U+1F600 leaves 0xF600,
		// which gives D83D and DE00.
		r_text += static_cast<wchar_t>(0xD800 + ((p_code_point - 0x10000) >> 10));
		r_text += static_cast<wchar_t>(0xDC00 + ((p_code_point - 0x10000) & 0x3FF));
	}
}

// What a lead byte says of its sequence: its length, the bits it carries, the smallest code point
// that needs that length.
struct LeadByte {
	std::size_t length;
	char32_t bits;
	char32_t minimum;
};

LeadByte read_lead(unsigned char p_lead) {
	if ((p_lead & 0xE0) == 0xC0) {
		return { 2, char32_t(p_lead & 0x1F), 0x80 };
	}
	if ((p_lead & 0xF0) == 0xE0) {
		return { 3, char32_t(p_lead & 0x0F), 0x800 };
	}
	if ((p_lead & 0xF8) == 0xF0) {
		return { 4, char32_t(p_lead & 0x07), 0x10000 };
	}
	return { 0, 0, 0 }; // a continuation byte or no UTF-8 at all
}

// Decodes the sequence at r_at and moves past it; malformed, overlong or surrogate sequences
// yield the replacement character and skip one byte.
char32_t decode_utf8(std::string_view p_text, std::size_t &r_at) {
	const unsigned char first = static_cast<unsigned char>(p_text[r_at]);
	if (first < 0x80) {
		++r_at;
		return first;
	}
	const LeadByte lead = read_lead(first);
	char32_t code_point = lead.bits;
	// The length check comes first so that the loop cannot read past the end when the text stops
	// in the middle of a sequence.
	bool valid = lead.length != 0 && r_at + lead.length <= p_text.size();
	for (std::size_t i = 1; valid && i < lead.length; ++i) {
		const unsigned char next = static_cast<unsigned char>(p_text[r_at + i]);
		valid = (next & 0xC0) == 0x80;
		code_point = (code_point << 6) | (next & 0x3F);
	}
	// The minimum rejects overlong forms: C0 80 decodes to 0, which is below the 0x80 that a
	// two-byte sequence must reach.
	valid = valid && code_point >= lead.minimum && code_point <= 0x10FFFF && !is_high_surrogate(code_point) &&
			!is_low_surrogate(code_point);
	if (!valid) {
		// Skipping one byte rather than the claimed length keeps the valid characters that follow:
		// E2 41 gives U+FFFD and then "A".
		++r_at;
		return replacement_character;
	}
	r_at += lead.length;
	return code_point;
}

} // namespace

std::optional<std::string> utf16_to_utf8(std::wstring_view p_text) {
	std::string text;
	text.reserve(p_text.size());
	for (std::size_t at = 0; at < p_text.size(); ++at) {
		const char32_t unit = static_cast<char16_t>(p_text[at]);
		if (is_high_surrogate(unit) && at + 1 < p_text.size() && is_low_surrogate(static_cast<char16_t>(p_text[at + 1]))) {
			// The increment consumes the low half, so the loop does not meet it again as an
			// unpaired one. D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
			const char32_t low = static_cast<char16_t>(p_text[++at]);
			append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
		} else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
			return std::nullopt;
		} else {
			append_utf8(text, unit);
		}
	}
	return text;
}

std::wstring utf8_to_utf16(std::string_view p_text) {
	std::wstring text;
	text.reserve(p_text.size());
	// The loop has no step of its own: decode_utf8 moves the position on by at least one byte,
	// which also guarantees the end.
	for (std::size_t at = 0; at < p_text.size();) {
		append_utf16(text, decode_utf8(p_text, at));
	}
	return text;
}

} // namespace mirn
