#pragma once

// The engine's random number core: PCG32 (the XSH RR output of a 64-bit linear congruential
// state) with the engine's seeding and its float and integer draws. RandomNumberGenerator wraps
// one of these; tests may use it directly.

#include <cstdint>

namespace godot::stand_in {

class RandomPCG {
public:
	static constexpr uint64_t DEFAULT_SEED = 12047754176567800795ULL;
	static constexpr uint64_t DEFAULT_INC = 1442695040888963407ULL;

	explicit RandomPCG(uint64_t p_seed = DEFAULT_SEED, uint64_t p_inc = DEFAULT_INC);

	// Restarts the sequence from p_seed on the current stream.
	void seed(uint64_t p_seed);
	uint64_t get_seed() const { return current_seed; }

	// The raw 64-bit state; setting it keeps the stream and the remembered seed.
	void set_state(uint64_t p_state) { state = p_state; }
	uint64_t get_state() const { return state; }

	// Seeds from the clock and the present state.
	void randomize();

	// The next 32-bit output.
	uint32_t rand();

	// A float in [0, 1]: one draw picks the exponent by its leading zeros (0 answers 0 at once), a
	// second draw, with its top and bottom bits set, gives the significand. Rounding the
	// significand to float can reach exactly 1.
	float randf();

private:
	uint64_t state = 0;
	uint64_t inc = 0;
	uint64_t current_seed = 0;
	uint64_t current_inc = 0;

	void srandom(uint64_t p_initstate, uint64_t p_initseq);
};

} // namespace godot::stand_in
