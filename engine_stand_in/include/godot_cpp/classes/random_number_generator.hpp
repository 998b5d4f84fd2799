#pragma once

// The engine's RandomNumberGenerator: a reference-counted PCG32 generator. A new generator is
// seeded from the clock; set_seed or set_state makes its sequence reproducible.

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <stand_in/random_pcg.hpp>

#include <cstdint>

namespace godot {

class RandomNumberGenerator : public RefCounted {
	GDEXTENSION_CLASS(RandomNumberGenerator, RefCounted)

	stand_in::RandomPCG randbase;

protected:
	static void _bind_methods();

public:
	RandomNumberGenerator();

	void set_seed(uint64_t p_seed);
	uint64_t get_seed();
	void set_state(uint64_t p_state);
	uint64_t get_state() const;
	void randomize();

	// The next 32-bit output.
	uint32_t randi();
	// A float in [0, 1] from two draws (one when the first is 0).
	float randf();
};

} // namespace godot
