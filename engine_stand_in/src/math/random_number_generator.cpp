/*
 * Exposes a seedable random number generator to the engine's class system. The methods announce
 * themselves as a class method call and then forward to randbase, which holds the whole state of
 * the sequence. Seed and state can both be read and set, so a caller can replay a sequence. The
 * bindings at the end make the methods reachable by name.
 */
#include <godot_cpp/classes/random_number_generator.hpp>
#include <stand_in/engine_calls.hpp>

#include <godot_cpp/core/class_db.hpp>

namespace godot {

RandomNumberGenerator::RandomNumberGenerator() {
	// A new generator starts from a random seed; call set_seed for a repeatable sequence.
	randbase.randomize();
}

void RandomNumberGenerator::set_seed(uint64_t p_seed) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	randbase.seed(p_seed);
}

uint64_t RandomNumberGenerator::get_seed() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return randbase.get_seed();
}

void RandomNumberGenerator::set_state(uint64_t p_state) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	randbase.set_state(p_state);
}

uint64_t RandomNumberGenerator::get_state() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return randbase.get_state();
}

void RandomNumberGenerator::randomize() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	randbase.randomize();
}

uint32_t RandomNumberGenerator::randi() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return randbase.rand();
}

float RandomNumberGenerator::randf() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return randbase.randf();
}

void RandomNumberGenerator::_bind_methods() {
	// The names given here are the ones callers outside C++ use, so they must stay in step with
	// the methods.
	ClassDB::bind_method(D_METHOD("set_seed", "seed"), &RandomNumberGenerator::set_seed);
	ClassDB::bind_method(D_METHOD("get_seed"), &RandomNumberGenerator::get_seed);
	ClassDB::bind_method(D_METHOD("set_state", "state"), &RandomNumberGenerator::set_state);
	ClassDB::bind_method(D_METHOD("get_state"), &RandomNumberGenerator::get_state);
	ClassDB::bind_method(D_METHOD("randomize"), &RandomNumberGenerator::randomize);
	ClassDB::bind_method(D_METHOD("randi"), &RandomNumberGenerator::randi);
	ClassDB::bind_method(D_METHOD("randf"), &RandomNumberGenerator::randf);
}

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(RandomNumberGenerator);

} // namespace godot
