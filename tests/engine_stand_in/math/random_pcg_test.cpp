// The PCG32 core of the random number generator, against a small reference written from the
// algorithm's description and against the published output of the PCG32 demonstration.

#include "pcg32_reference.hpp"

#include <stand_in/random_pcg.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using godot::stand_in::RandomPCG;
using pcg32_reference::bits;
using pcg32_reference::kDefaultStream;
using pcg32_reference::ReferencePcg32;

TEST(StandInRandomPcg, MatchesThePublishedDemonstrationSequence) {
	// pcg32_srandom_r(42, 54) in the PCG reference distribution prints these six outputs.
	RandomPCG pcg(42, 54);
	const uint32_t expected[] = { 0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu };
	for (uint32_t value : expected) {
		EXPECT_EQ(pcg.rand(), value);
	}
}

TEST(StandInRandomPcg, SeedsOnTheDefaultStreamLikeTheReference) {
	const uint64_t seeds[] = { 0, 1, 42, 12345678901234567ULL, RandomPCG::DEFAULT_SEED, ~0ULL };
	for (uint64_t seed : seeds) {
		SCOPED_TRACE(seed);
		RandomPCG pcg(seed);
		ReferencePcg32 reference = ReferencePcg32::seeded(seed, kDefaultStream);
		EXPECT_EQ(pcg.get_seed(), seed);
		EXPECT_EQ(pcg.get_state(), reference.state);
		for (int i = 0; i < 100; i++) {
			ASSERT_EQ(pcg.rand(), reference.next()) << "draw " << i;
		}
		pcg.seed(seed);
		EXPECT_EQ(pcg.get_state(), ReferencePcg32::seeded(seed, kDefaultStream).state);
	}
}

TEST(StandInRandomPcg, RandfUsesTwoDrawsAndStaysInTheUnitInterval) {
	const uint64_t seeds[] = { 0, 7, 2024, 987654321ULL, RandomPCG::DEFAULT_SEED };
	for (uint64_t seed : seeds) {
		SCOPED_TRACE(seed);
		RandomPCG pcg(seed);
		ReferencePcg32 reference = ReferencePcg32::seeded(seed, kDefaultStream);
		for (int i = 0; i < 1000; i++) {
			const float value = pcg.randf();
			ASSERT_EQ(bits(value), bits(reference.next_float())) << "draw " << i;
			ASSERT_GE(value, 0.0f);
			ASSERT_LE(value, 1.0f);
			ASSERT_EQ(pcg.get_state(), reference.state);
		}
	}
}

TEST(StandInRandomPcg, AZeroFirstDrawAnswersZeroAfterOneStep) {
	// The output of state 0 is 0 (nothing to shift or rotate in), so randf stops after one draw.
	RandomPCG pcg(5);
	pcg.set_state(0);
	EXPECT_EQ(pcg.get_seed(), 5u);
	EXPECT_EQ(bits(pcg.randf()), bits(0.0f));
	ReferencePcg32 reference;
	reference.inc = (kDefaultStream << 1) | 1;
	reference.next();
	EXPECT_EQ(pcg.get_state(), reference.state);
	EXPECT_EQ(pcg.rand(), reference.next());
}

TEST(StandInRandomPcg, SetStateContinuesFromThatState) {
	RandomPCG a(99);
	for (int i = 0; i < 10; i++) {
		a.rand();
	}
	RandomPCG b(1);
	b.set_state(a.get_state());
	std::vector<uint32_t> from_a, from_b;
	for (int i = 0; i < 20; i++) {
		from_a.push_back(a.rand());
		from_b.push_back(b.rand());
	}
	EXPECT_EQ(from_a, from_b);
	EXPECT_EQ(b.get_seed(), 1u);
}

TEST(StandInRandomPcg, RandomizeReseedsFromThePresentState) {
	RandomPCG pcg;
	const uint64_t before = pcg.get_state();
	pcg.randomize();
	EXPECT_NE(pcg.get_state(), before);
	EXPECT_NE(pcg.get_seed(), RandomPCG::DEFAULT_SEED);
	// Seeding again restores a reproducible sequence.
	pcg.seed(42);
	RandomPCG fresh(42);
	EXPECT_EQ(pcg.rand(), fresh.rand());
}
