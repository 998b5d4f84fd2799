// RandomNumberGenerator: the engine class over the PCG32 core, used directly and through its
// bound methods as a script would.

#include "pcg32_reference.hpp"

#include <godot_cpp/classes/random_number_generator.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <stand_in/random_pcg.hpp>

#include <gtest/gtest.h>

#include <cstdint>

using namespace godot;
using pcg32_reference::bits;
using pcg32_reference::kDefaultStream;
using pcg32_reference::ReferencePcg32;

TEST(StandInRandomNumberGenerator, IsAReferenceCountedEngineClass) {
	Ref<RandomNumberGenerator> rng = memnew(RandomNumberGenerator);
	// The Ref takes over the new object's first reference instead of adding a second, hence the
	// count of 1.
	ASSERT_TRUE(rng.is_valid());
	EXPECT_EQ(rng->get_class(), String("RandomNumberGenerator"));
	EXPECT_TRUE(rng->is_class("RefCounted"));
	EXPECT_FALSE(rng->is_class("Node"));
	EXPECT_EQ(rng->get_reference_count(), 1);
}

TEST(StandInRandomNumberGenerator, ANewGeneratorIsRandomized) {
	Ref<RandomNumberGenerator> rng = memnew(RandomNumberGenerator);
	// The seed and the state are checked apart, so a constructor that changed the seed alone would
	// still fail.
	EXPECT_NE(rng->get_seed(), stand_in::RandomPCG::DEFAULT_SEED);
	EXPECT_NE(rng->get_state(), stand_in::RandomPCG().get_state());
}

TEST(StandInRandomNumberGenerator, SeededSequencesAreReproducibleBitForBit) {
	// The fourth seed has just its top bit set: cut to 32 bits it would become 0, and get_seed
	// would differ.
	const uint64_t seeds[] = { 0, 1, 42, 0x8000000000000000ULL, stand_in::RandomPCG::DEFAULT_SEED };
	for (uint64_t seed : seeds) {
		SCOPED_TRACE(seed);
		Ref<RandomNumberGenerator> rng = memnew(RandomNumberGenerator);
		rng->set_seed(seed);
		EXPECT_EQ(rng->get_seed(), seed);
		ReferencePcg32 reference = ReferencePcg32::seeded(seed, kDefaultStream);
		EXPECT_EQ(rng->get_state(), reference.state);
		// Both methods draw from one stream in turn, so consuming more or fewer draws than the
		// reference would shift the later comparisons.
		for (int i = 0; i < 200; i++) {
			ASSERT_EQ(bits(rng->randf()), bits(reference.next_float())) << "randf " << i;
			ASSERT_EQ(rng->randi(), reference.next()) << "randi " << i;
		}
	}
}

TEST(StandInRandomNumberGenerator, SetStateResumesASequenceAndKeepsTheSeed) {
	Ref<RandomNumberGenerator> first = memnew(RandomNumberGenerator);
	first->set_seed(7);
	first->randf();
	first->randf();
	// The state is read before the draw it must reproduce; read afterwards, it would resume one
	// randf too late.
	const uint64_t state = first->get_state();
	const float next = first->randf();

	Ref<RandomNumberGenerator> second = memnew(RandomNumberGenerator);
	second->set_seed(9);
	// This follows set_seed because seeding also sets the state and would overwrite the one
	// restored here.
	second->set_state(state);
	EXPECT_EQ(second->get_seed(), 9u);
	EXPECT_EQ(bits(second->randf()), bits(next));
}

TEST(StandInRandomNumberGenerator, BoundMethodsReachTheSameGenerator) {
	Ref<RandomNumberGenerator> rng = memnew(RandomNumberGenerator);
	rng->call("set_seed", 1234);
	EXPECT_EQ((int64_t)rng->call("get_seed"), 1234);
	ReferencePcg32 reference = ReferencePcg32::seeded(1234, kDefaultStream);
	const Variant value = rng->call("randf");
	ASSERT_EQ(value.get_type(), Variant::FLOAT);
	// A Variant holds a float as a double; widening and narrowing back is exact, so the bits can
	// still be compared.
	EXPECT_EQ(bits((float)(double)value), bits(reference.next_float()));
	EXPECT_EQ((int64_t)rng->call("randi"), (int64_t)reference.next());
	// Integers cross the call as signed 64-bit values, so a state with its top bit set arrives
	// negative and the cast back restores it.
	EXPECT_EQ((uint64_t)(int64_t)rng->call("get_state"), reference.state);
}
