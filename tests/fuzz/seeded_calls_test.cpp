// The fuzzing sessions in the ordinary test suites: a fixed number of sessions from fixed seeds
// finds nothing and calls every method the libraries register (natively and under Wine).
// OSTREL_FUZZ_SEED=N runs session N alone, with OSTREL_FUZZ_TRACE to see its calls.

#include "call_session.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(fuzzing, seeded_sessions_find_nothing_and_call_every_registered_method) {
	const char *only = std::getenv("OSTREL_FUZZ_SEED");
	const uint64_t first = only != nullptr ? std::stoull(only) : 1;
	const uint64_t last = only != nullptr ? first : 600;
	for (uint64_t seed = first; seed <= last; seed++) {
		const std::vector<uint8_t> input = fuzz::seeded_bytes(seed, 4096);
		fuzz::ByteSource bytes(input.data(), input.size());
		const fuzz::SessionReport report = fuzz::run_session(bytes);
		ASSERT_THAT(report.faults, testing::IsEmpty()) << "seed " << seed;
	}
	if (only != nullptr) {
		return;
	}
	for (const auto &[name, methods] : fuzz::registered_methods()) {
		for (const std::string &method : methods) {
			EXPECT_EQ(fuzz::calls_per_method().count(name + "." + method), 1u) << name << "." << method << " was never called";
		}
	}
}

} // namespace
