#pragma once

// The records the appending child writes: record k of run r is the same bytes in the child that
// writes it and in the test that checks the journal afterwards.

#include <cstdint>
#include <vector>

namespace ostrel::accounts::testing {

// Most records are short; one in eight is up to the longest append the journal takes, so that a
// kill can land in the middle of a long write.
inline constexpr uint64_t k_short_test_record = 8192;
inline constexpr uint64_t k_longest_test_record = 1048704;

inline uint64_t mix_bits(uint64_t p_value) {
	// splitmix64's finaliser: every input bit reaches every output bit.
	p_value += 0x9e3779b97f4a7c15ull;
	p_value = (p_value ^ (p_value >> 30)) * 0xbf58476d1ce4e5b9ull;
	p_value = (p_value ^ (p_value >> 27)) * 0x94d049bb133111ebull;
	return p_value ^ (p_value >> 31);
}

inline std::vector<uint8_t> test_record(uint64_t p_run, uint64_t p_index) {
	uint64_t state = mix_bits((p_run << 32) ^ p_index);
	const uint64_t longest = (state >> 61) == 0 ? k_longest_test_record : k_short_test_record;
	std::vector<uint8_t> bytes(1 + (state >> 8) % longest);
	for (uint8_t &byte : bytes) {
		state = mix_bits(state);
		byte = uint8_t(state);
	}
	return bytes;
}

} // namespace ostrel::accounts::testing
