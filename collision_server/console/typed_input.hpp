#pragma once

// What the keys of one batch of console input records type: the text delivered to the script
// (UTF-16, carriage return given as line feed) and the echo written back to the console. Only
// key-down events count; Ctrl+Z ends the input, and a high surrogate that ends a batch waits for
// its low half in the next one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::console {

// One console input record, as much of it as the console reads.
struct InputRecord {
	bool key_event = false; // a KEY_EVENT; every other kind of record is skipped
	bool key_down = false;
	uint16_t repeat_count = 0;
	char16_t unit = 0; // uChar.UnicodeChar
};

// A key held down is typed at most this many times per record.
inline constexpr uint16_t k_max_key_repeat = 16;

struct TypedBatch {
	std::u16string text;
	std::u16string echo;
	bool end_typed = false; // Ctrl+Z was among the keys
};

// Fills r_batch with what p_records type, after the high surrogate carried from the last batch
// (which is taken). A high surrogate that ends the text moves into r_pending_high_surrogate.
void type_records(std::span<const InputRecord> p_records, char16_t &r_pending_high_surrogate, TypedBatch &r_batch);

// The length of p_text in UTF-8; 0 when it is not valid UTF-16 (an unpaired surrogate).
size_t utf8_length(std::u16string_view p_text);

// Writes valid UTF-16 as UTF-8 into r_bytes, which holds utf8_length(p_text) bytes.
void encode_utf8(std::u16string_view p_text, uint8_t *r_bytes);

} // namespace ostrel::console
