#pragma once

// The size limits of the account journal. They bound the memory of a read and the time one
// call spends holding the journal.

#include <cstdint>

namespace ostrel::accounts {

// The largest journal a read returns, and the largest size an append may produce: 64 MiB.
inline constexpr int64_t k_journal_size_limit = 67'108'864;

// The longest single append: 1 MiB and 128 bytes.
inline constexpr int64_t k_append_length_limit = 1'048'704;

// An append of p_length bytes onto a journal of p_expected_size bytes is within the limits: it
// adds 1 to k_append_length_limit bytes and the journal stays within k_journal_size_limit.
constexpr bool is_append_within_limits(int64_t p_length, int64_t p_expected_size) {
	return p_length >= 1 && p_length <= k_append_length_limit && p_expected_size >= 0 &&
			p_expected_size <= k_journal_size_limit - p_length;
}

constexpr bool is_readable_journal_size(uint64_t p_size) {
	return p_size <= uint64_t(k_journal_size_limit);
}

} // namespace ostrel::accounts
