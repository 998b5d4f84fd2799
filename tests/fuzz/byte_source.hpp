#pragma once

// The choices of one fuzzing session, read from the fuzzer's bytes (or from a seeded generator).
// Once the bytes run out every choice reads as zero, so any input is a whole session.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace fuzz {

class ByteSource {
public:
	ByteSource(const uint8_t *p_data, size_t p_size) :
			data(p_data), size(p_size) {}

	bool empty() const { return position >= size; }

	uint8_t byte() { return empty() ? 0 : data[position++]; }

	uint64_t bits(int p_bytes) {
		uint64_t value = 0;
		for (int i = 0; i < p_bytes; i++) {
			value = (value << 8) | byte();
		}
		return value;
	}

	// A number in [0, p_count); 0 for an empty range.
	size_t below(size_t p_count) {
		if (p_count <= 1) {
			return 0;
		}
		return size_t(bits(p_count <= 256 ? 1 : p_count <= 65536 ? 2 : 4) % p_count);
	}

	// True for p_in_256 of the 256 byte values, false for a zero byte (so spent bytes choose the
	// usual path).
	bool chance(int p_in_256) { return byte() >= 256 - p_in_256; }

	template <typename T, size_t N>
	const T &pick(const T (&p_items)[N]) { return p_items[below(N)]; }

private:
	const uint8_t *data;
	size_t size;
	size_t position = 0;
};

// Bytes from a fixed seed, for the seeded runs of the ordinary test suites.
inline std::vector<uint8_t> seeded_bytes(uint64_t p_seed, size_t p_count) {
	std::mt19937_64 generator(p_seed);
	std::vector<uint8_t> bytes(p_count);
	for (uint8_t &b : bytes) {
		b = uint8_t(generator());
	}
	return bytes;
}

} // namespace fuzz
