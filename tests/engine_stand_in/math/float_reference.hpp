#pragma once

// An independent single-precision reference for the math tests.
//
// Each step is computed in double and rounded once to float. Double has more than twice float's
// precision plus two bits, so this double rounding is exact: every step equals the correctly
// rounded float operation, whatever the compiler does with float expressions. The expected
// values of the tests are written with these steps, in the order the formulas prescribe.

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace float_reference {

inline float add(float a, float b) { return (float)((double)a + (double)b); }
inline float sub(float a, float b) { return (float)((double)a - (double)b); }
inline float mul(float a, float b) { return (float)((double)a * (double)b); }
inline float div(float a, float b) { return (float)((double)a / (double)b); }
inline float root(float a) { return (float)std::sqrt((double)a); }

// (a0·b0 + a1·b1) + a2·b2
inline float dot3(float a0, float a1, float a2, float b0, float b1, float b2) {
	return add(add(mul(a0, b0), mul(a1, b1)), mul(a2, b2));
}

inline uint32_t bits(float p_value) {
	uint32_t u;
	std::memcpy(&u, &p_value, sizeof(u));
	return u;
}

inline uint64_t bits(double p_value) {
	uint64_t u;
	std::memcpy(&u, &p_value, sizeof(u));
	return u;
}

inline testing::AssertionResult same_bits(float p_actual, float p_expected) {
	if (bits(p_actual) == bits(p_expected)) {
		return testing::AssertionSuccess();
	}
	return testing::AssertionFailure() << std::hexfloat << p_actual << " (0x" << std::hex << bits(p_actual)
									   << ") is not " << p_expected << " (0x" << bits(p_expected) << ")";
}

inline testing::AssertionResult same_bits(double p_actual, double p_expected) {
	if (bits(p_actual) == bits(p_expected)) {
		return testing::AssertionSuccess();
	}
	return testing::AssertionFailure() << std::hexfloat << p_actual << " is not " << p_expected;
}

inline testing::AssertionResult same_bits(const godot::Vector2 &p_actual, const godot::Vector2 &p_expected) {
	for (int i = 0; i < 2; i++) {
		if (bits(p_actual[i]) != bits(p_expected[i])) {
			return testing::AssertionFailure() << "component " << i << ": " << same_bits(p_actual[i], p_expected[i]).message();
		}
	}
	return testing::AssertionSuccess();
}

inline testing::AssertionResult same_bits(const godot::Vector3 &p_actual, const godot::Vector3 &p_expected) {
	for (int i = 0; i < 3; i++) {
		if (bits(p_actual[i]) != bits(p_expected[i])) {
			return testing::AssertionFailure() << "component " << i << ": " << same_bits(p_actual[i], p_expected[i]).message();
		}
	}
	return testing::AssertionSuccess();
}

inline testing::AssertionResult same_bits(const godot::Basis &p_actual, const godot::Basis &p_expected) {
	for (int i = 0; i < 3; i++) {
		testing::AssertionResult row = same_bits(p_actual.rows[i], p_expected.rows[i]);
		if (!row) {
			return testing::AssertionFailure() << "row " << i << ", " << row.message();
		}
	}
	return testing::AssertionSuccess();
}

inline testing::AssertionResult same_bits(const godot::AABB &p_actual, const godot::AABB &p_expected) {
	testing::AssertionResult position = same_bits(p_actual.position, p_expected.position);
	if (!position) {
		return testing::AssertionFailure() << "position, " << position.message();
	}
	testing::AssertionResult size = same_bits(p_actual.size, p_expected.size);
	if (!size) {
		return testing::AssertionFailure() << "size, " << size.message();
	}
	return testing::AssertionSuccess();
}

} // namespace float_reference
