// The fuzzing sessions in the ordinary test suites: every registered method is covered, and a
// fixed number of sessions from fixed seeds finds nothing (natively and under Wine).

#include "call_session.hpp"
#include "covered_methods.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(fuzzing, covers_every_registered_method) {
	for (const auto &[name, methods] : fuzz::registered_methods()) {
		const auto covered = fuzz::covered_methods().find(name);
		ASSERT_NE(covered, fuzz::covered_methods().end()) << name << " is registered but not fuzzed";
		EXPECT_EQ(methods, covered->second) << name << ": the fuzzed methods differ from those registered";
	}
}

TEST(fuzzing, seeded_sessions_find_nothing) {
	size_t calls = 0;
	for (uint64_t seed = std::getenv("OSTREL_FUZZ_SEED") ? std::stoull(std::getenv("OSTREL_FUZZ_SEED")) : 1; seed <= (std::getenv("OSTREL_FUZZ_SEED") ? std::stoull(std::getenv("OSTREL_FUZZ_SEED")) : 400); seed++) {
		const std::vector<uint8_t> input = fuzz::seeded_bytes(seed, 4096);
		fuzz::ByteSource bytes(input.data(), input.size());
		const fuzz::SessionReport report = fuzz::run_session(bytes);
		ASSERT_THAT(report.faults, testing::IsEmpty()) << "seed " << seed;
		calls += report.calls;
	}
	EXPECT_GT(calls, 4000u);
	for (const auto &[name, count] : fuzz::calls_per_class()) {
		std::printf("calls %-28s %zu\n", name.c_str(), count);
	}
}

} // namespace
