/*
 * Casts each number to an unsigned integer of its own width, compares those, and answers with a
 * gtest AssertionResult, so that EXPECT_TRUE prints both values on a mismatch.
 */
#pragma once

// Exact comparison of kernel numbers: the same bit pattern, so -0.0 differs from 0.0 and a NaN
// equals the same NaN.

#include "kernel/float3.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ios>

namespace kernel_test {

inline testing::AssertionResult same_bits(double p_actual, double p_expected) {
	if (std::bit_cast<uint64_t>(p_actual) == std::bit_cast<uint64_t>(p_expected)) {
		return testing::AssertionSuccess();
	}
	// Hexfloat writes out the full mantissa, so two numbers that differ only in the last bit do
	// not look alike in the message.
	return testing::AssertionFailure() << std::hexfloat << p_actual << " is not " << p_expected;
}

// Both arguments must be of the same type; a call mixing float and double is ambiguous between the
// two overloads and does not compile.
inline testing::AssertionResult same_bits(float p_actual, float p_expected) {
	if (std::bit_cast<uint32_t>(p_actual) == std::bit_cast<uint32_t>(p_expected)) {
		return testing::AssertionSuccess();
	}
	return testing::AssertionFailure() << std::hexfloat << p_actual << " is not " << p_expected;
}

inline testing::AssertionResult same_bits(ostrel::kernel::Float3 p_actual, ostrel::kernel::Float3 p_expected) {
	if (std::bit_cast<uint32_t>(p_actual.x) == std::bit_cast<uint32_t>(p_expected.x) &&
			std::bit_cast<uint32_t>(p_actual.y) == std::bit_cast<uint32_t>(p_expected.y) &&
			std::bit_cast<uint32_t>(p_actual.z) == std::bit_cast<uint32_t>(p_expected.z)) {
		return testing::AssertionSuccess();
	}
	return testing::AssertionFailure() << std::hexfloat << "(" << p_actual.x << ", " << p_actual.y << ", " << p_actual.z
									   << ") is not (" << p_expected.x << ", " << p_expected.y << ", " << p_expected.z << ")";
}

} // namespace kernel_test
