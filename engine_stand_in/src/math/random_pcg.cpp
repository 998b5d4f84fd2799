/*
 * Generates 32-bit numbers with a PCG: a 64-bit linear congruential state whose old value is
 * scrambled into the output. Seeding goes through srandom, which rebuilds state and increment from
 * current_seed and current_inc.
 */
#include <stand_in/random_pcg.hpp>

#include <godot_cpp/core/defs.hpp>

#include <bit>
#include <chrono>
#include <cmath>

namespace godot::stand_in {

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;

} // namespace

RandomPCG::RandomPCG(uint64_t p_seed, uint64_t p_inc) :
		current_inc(p_inc) {
	seed(p_seed);
}

void RandomPCG::srandom(uint64_t p_initstate, uint64_t p_initseq) {
	state = 0;
	// The increment must be odd for the full period: sequence 3 gives 7.
	inc = (p_initseq << 1u) | 1u;
	rand();
	state += p_initstate;
	rand();
}

void RandomPCG::seed(uint64_t p_seed) {
	current_seed = p_seed;
	srandom(current_seed, current_inc);
}

void RandomPCG::randomize() {
	using namespace std::chrono;
	const uint64_t unix_seconds = (uint64_t)duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
	const uint64_t ticks_usec = (uint64_t)duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
	seed((unix_seconds + ticks_usec) * state + DEFAULT_INC);
}

uint32_t RandomPCG::rand() {
	const uint64_t old_state = state;
	state = old_state * kMultiplier + (inc | 1u);
	const uint32_t xorshifted = (uint32_t)(((old_state >> 18u) ^ old_state) >> 27u);
	const uint32_t rot = (uint32_t)(old_state >> 59u);
	// The mask turns a left shift of 32, undefined when rot is 0, into 0.
	return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

float RandomPCG::randf() {
	const uint32_t proto_exp_offset = rand();
	if (unlikely(proto_exp_offset == 0)) {
		return 0.0f;
	}
	// Leading zeros of the first draw pick the exponent: none gives 0.5 to 1, one gives 0.25 to
	// 0.5.
	return std::ldexp((float)(rand() | 0x80000001u), -32 - std::countl_zero(proto_exp_offset));
}

} // namespace godot::stand_in
