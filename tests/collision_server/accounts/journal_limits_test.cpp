// The journal's limits at their exact boundaries.

#include "accounts/journal_limits.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using ostrel::accounts::is_append_within_limits;
using ostrel::accounts::is_readable_journal_size;

// The largest journal both checks accept: an append may end exactly here, and a file of exactly
// this size can still be read.
constexpr int64_t k_64_mib = 64 * 1024 * 1024;
// 1048704 bytes, the longest single append accepted.
constexpr int64_t k_1_mib_and_128 = 1024 * 1024 + 128;

// An append passes with a length from 1 to 1048704, a size that is not negative, and a sum of at
// most 64 MiB: 10 bytes at 67108854 end exactly on the limit, at 67108855 one past it. With
// INT64_MAX as the size, adding the length would overflow, and the answer must still be false.
TEST(accounts_journal_limits, AppendLengthAndResultingSize) {
	const struct {
		int64_t length;
		int64_t expected_size;
		bool accepted;
	} cases[] = {
		{ 1, 0, true },
		{ 0, 0, false },
		{ -1, 0, false },
		{ k_1_mib_and_128, 0, true },
		{ k_1_mib_and_128 + 1, 0, false },
		{ 1024 * 1024, 0, true },
		{ 10, -1, false },
		{ 10, INT64_MIN, false },
		{ 10, k_64_mib - 10, true },
		{ 10, k_64_mib - 9, false },
		{ 1, k_64_mib - 1, true },
		{ 1, k_64_mib, false },
		{ k_1_mib_and_128, k_64_mib - k_1_mib_and_128, true },
		{ k_1_mib_and_128, k_64_mib - k_1_mib_and_128 + 1, false },
		{ 10, INT64_MAX, false },
		{ INT64_MAX, 0, false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(is_append_within_limits(c.length, c.expected_size), c.accepted)
				<< "length " << c.length << ", expected size " << c.expected_size;
	}
}

// The size is unsigned here: UINT64_MAX would turn into -1 if narrowed to int64_t, and must be
// refused as too large.
TEST(accounts_journal_limits, ReadableSize) {
	EXPECT_TRUE(is_readable_journal_size(0));
	EXPECT_TRUE(is_readable_journal_size(uint64_t(k_64_mib)));
	EXPECT_FALSE(is_readable_journal_size(uint64_t(k_64_mib) + 1));
	EXPECT_FALSE(is_readable_journal_size(UINT64_MAX));
}

} // namespace
