/*
 * Turns console key records into the text and echo of one batch, and converts UTF-16 text to
 * UTF-8. The conversion takes two passes over the same code point walk: utf8_length measures and
 * validates, then encode_utf8 writes into a buffer of that size. A high surrogate left at the end
 * of one batch is carried to the next through the caller's variable.
 */
#include "console/typed_input.hpp"

#include <algorithm>

namespace ostrel::console {

namespace {

constexpr char16_t k_backspace = 8;
constexpr char16_t k_line_feed = 10;
constexpr char16_t k_carriage_return = 13;
constexpr char16_t k_space = 32;
constexpr char16_t k_end_of_input = 26; // Ctrl+Z

bool is_high_surrogate(char16_t p_unit) {
	return p_unit >= 0xD800 && p_unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t p_unit) {
	return p_unit >= 0xDC00 && p_unit <= 0xDFFF;
}

void type_unit(char16_t p_unit, TypedBatch &r_batch) {
	switch (p_unit) {
		case k_backspace:
			// Erased on the console: back, blank it out, back again.
			r_batch.text += k_backspace;
			r_batch.echo += k_backspace;
			r_batch.echo += k_space;
			r_batch.echo += k_backspace;
			break;
		case k_carriage_return:
			// The text gets a line feed alone, but the echo needs both units to return to the
			// first column and move down.
			r_batch.text += k_line_feed;
			r_batch.echo += k_carriage_return;
			r_batch.echo += k_line_feed;
			break;
		default:
			r_batch.text += p_unit;
			r_batch.echo += p_unit;
			break;
	}
}

// Calls p_code_point for each code point of p_text; false at the first unpaired surrogate.
template <typename CodePointVisitor>
bool for_each_code_point(std::u16string_view p_text, CodePointVisitor &&p_code_point) {
	for (size_t i = 0; i < p_text.size(); i++) {
		const char16_t unit = p_text[i];
		if (is_low_surrogate(unit)) {
			return false;
		}
		if (!is_high_surrogate(unit)) {
			p_code_point(char32_t(unit));
			continue;
		}
		if (i + 1 == p_text.size() || !is_low_surrogate(p_text[i + 1])) {
			return false;
		}
		const char16_t low = p_text[++i];
		// Each half gives ten bits: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
		// 0x1F600.
		p_code_point(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
	}
	return true;
}

size_t utf8_code_point_length(char32_t p_code_point) {
	return p_code_point < 0x80 ? 1 : p_code_point < 0x800 ? 2 : p_code_point < 0x10000 ? 3 : 4;
}

} // namespace

void type_records(std::span<const InputRecord> p_records, char16_t &r_pending_high_surrogate, TypedBatch &r_batch) {
	r_batch.text.clear();
	r_batch.echo.clear();
	r_batch.end_typed = false;
	if (r_pending_high_surrogate != 0) {
		// Goes to the text alone, as the echo of the batch that typed it already held it.
		r_batch.text += r_pending_high_surrogate;
		r_pending_high_surrogate = 0;
	}

	for (const InputRecord &record : p_records) {
		if (!record.key_event || !record.key_down || record.unit == 0) {
			continue;
		}
		if (record.unit == k_end_of_input) {
			// Ctrl+Z adds no text or echo, and keys after it in the batch are still typed.
			r_batch.end_typed = true;
			continue;
		}
		// A count of 40 types 16 units; a count of 0 types none.
		const uint16_t times = std::min(record.repeat_count, k_max_key_repeat);
		for (uint16_t i = 0; i < times; i++) {
			type_unit(record.unit, r_batch);
		}
	}

	// Also puts a carried half back to wait when this batch typed nothing after it.
	if (!r_batch.text.empty() && is_high_surrogate(r_batch.text.back())) {
		r_pending_high_surrogate = r_batch.text.back();
		r_batch.text.pop_back();
	}
}

size_t utf8_length(std::u16string_view p_text) {
	size_t length = 0;
	const bool valid = for_each_code_point(p_text, [&](char32_t p_code_point) {
		length += utf8_code_point_length(p_code_point);
	});
	// Drops the partial sum counted before an unpaired surrogate.
	return valid ? length : 0;
}

void encode_utf8(std::u16string_view p_text, uint8_t *r_bytes) {
	// The lambda advances r_bytes by reference, so code points land back to back: 0x20AC becomes
	// E2 82 AC.
	for_each_code_point(p_text, [&](char32_t p_code_point) {
		switch (utf8_code_point_length(p_code_point)) {
			case 1:
				*r_bytes++ = uint8_t(p_code_point);
				break;
			case 2:
				*r_bytes++ = uint8_t(0xC0 | (p_code_point >> 6));
				*r_bytes++ = uint8_t(0x80 | (p_code_point & 0x3F));
				break;
			case 3:
				*r_bytes++ = uint8_t(0xE0 | (p_code_point >> 12));
				*r_bytes++ = uint8_t(0x80 | ((p_code_point >> 6) & 0x3F));
				*r_bytes++ = uint8_t(0x80 | (p_code_point & 0x3F));
				break;
			default:
				*r_bytes++ = uint8_t(0xF0 | (p_code_point >> 18));
				*r_bytes++ = uint8_t(0x80 | ((p_code_point >> 12) & 0x3F));
				*r_bytes++ = uint8_t(0x80 | ((p_code_point >> 6) & 0x3F));
				*r_bytes++ = uint8_t(0x80 | (p_code_point & 0x3F));
				break;
		}
	});
}

} // namespace ostrel::console
