#pragma once

// A small PCG32 reference for the random number tests, written from the algorithm's
// description (XSH RR output of a 64-bit LCG, the engine's seeding and its float draw).

#include <cstdint>
#include <cstring>

namespace pcg32_reference {

// PCG32, XSH RR variant: advance the 64-bit LCG, output a rotation of the xorshifted old state.
struct ReferencePcg32 {
	uint64_t state = 0;
	uint64_t inc = 0;

	uint32_t next() {
		const uint64_t old = state;
		state = old * 6364136223846793005ULL + (inc | 1);
		const uint32_t xorshifted = (uint32_t)(((old >> 18) ^ old) >> 27);
		const uint32_t rot = (uint32_t)(old >> 59);
		return rot == 0 ? xorshifted : (xorshifted >> rot) | (xorshifted << (32 - rot));
	}

	// Seeding: state 0 and stream (seq << 1) | 1, one step, add the seed, one more step.
	static ReferencePcg32 seeded(uint64_t p_seed, uint64_t p_seq) {
		ReferencePcg32 r;
		r.inc = (p_seq << 1) | 1;
		r.next();
		r.state += p_seed;
		r.next();
		return r;
	}

	// The exponent comes from the leading zeros of the first draw, the significand from the
	// second draw with its top and bottom bits set, rounded once to float.
	float next_float() {
		const uint32_t exponent_draw = next();
		if (exponent_draw == 0) {
			return 0.0f;
		}
		int zeros = 0;
		while (!(exponent_draw & (0x80000000u >> zeros))) {
			zeros++;
		}
		const float significand = (float)(next() | 0x80000001u);
		double scaled = significand;
		for (int i = 0; i < 32 + zeros; i++) {
			scaled /= 2.0;
		}
		return (float)scaled;
	}
};

// The stream every generator of the engine uses.
constexpr uint64_t kDefaultStream = 1442695040888963407ULL;

inline uint32_t bits(float p_value) {
	uint32_t u;
	std::memcpy(&u, &p_value, sizeof(u));
	return u;
}

} // namespace pcg32_reference
