// Scalar math: float overloads stay in float, the constants, the approximate comparisons and
// the generic MIN/MAX/CLAMP/SIGN helpers.

#include "float_reference.hpp"

#include <godot_cpp/core/math.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

using namespace godot;
using float_reference::same_bits;

namespace {

// Checks the scalar helpers mainly where float and double part ways or where a special value
// decides the branch: overload types, rounding, the epsilon of each precision, NaN, infinity and
// signed zero. Bit comparison is used where the last bit or the sign of a zero matters, because
// EXPECT_EQ treats -0 and 0 as equal. Each test stands alone.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(StandInMathScalar, FloatOverloadsReturnFloatAndCallTheSinglePrecisionFunctions) {
	// If a float argument were widened to the double overload, the result type would change and
	// the build would stop here.
	static_assert(std::is_same_v<decltype(Math::sqrt(1.0f)), float>);
	static_assert(std::is_same_v<decltype(Math::sin(1.0f)), float>);
	static_assert(std::is_same_v<decltype(Math::sin(1.0)), double>);
	static_assert(std::is_same_v<decltype(Math::deg_to_rad(1.0f)), float>);
	static_assert(std::is_same_v<decltype(Math::abs(1.0f)), float>);

	const float inputs[] = { 0.0f, 0.1f, 0.5f, 1.0f, 2.5f, -3.75f, 100.0f, 1.0e-7f, 12345.678f };
	for (float x : inputs) {
		SCOPED_TRACE(x);
		EXPECT_TRUE(same_bits(Math::sin(x), ::sinf(x)));
		EXPECT_TRUE(same_bits(Math::cos(x), ::cosf(x)));
		EXPECT_TRUE(same_bits(Math::tan(x), ::tanf(x)));
		EXPECT_TRUE(same_bits(Math::atan2(x, 0.75f), ::atan2f(x, 0.75f)));
		EXPECT_TRUE(same_bits(Math::fmod(x, 0.3f), ::fmodf(x, 0.3f)));
		EXPECT_TRUE(same_bits(Math::floor(x), ::floorf(x)));
		EXPECT_TRUE(same_bits(Math::ceil(x), ::ceilf(x)));
		EXPECT_TRUE(same_bits(Math::round(x), ::roundf(x)));
		// The absolute value keeps -3.75 from producing a NaN. The square root can be checked
		// through double because rounding it once more gives the correct float, which does not
		// hold in general for sine or cosine.
		EXPECT_TRUE(same_bits(Math::sqrt(Math::abs(x)), float_reference::root(std::fabs(x))));
		EXPECT_TRUE(same_bits(Math::sin((double)x), ::sin((double)x)));
		EXPECT_TRUE(same_bits(Math::cos((double)x), ::cos((double)x)));
	}
}

TEST(StandInMathScalar, RoundGoesHalfwayCasesAwayFromZero) {
	EXPECT_EQ(Math::round(2.5f), 3.0f);
	EXPECT_EQ(Math::round(-2.5f), -3.0f);
	// This is the largest float below 0.5. Adding 0.5 and taking the floor would give 1, because
	// the sum rounds up to 1 in float.
	EXPECT_EQ(Math::round(0.49999997f), 0.0f);
	EXPECT_EQ(Math::round(-0.5), -1.0);
}

TEST(StandInMathScalar, ConstantsAndAngleConversion) {
	// The digits of pi and tau, rounded to double.
	EXPECT_TRUE(same_bits(Math::PI, 3.14159265358979323846));
	EXPECT_TRUE(same_bits(Math::TAU, 6.28318530717958647692));
	EXPECT_TRUE(same_bits(CMP_EPSILON, 1.0e-5));

	// The double form multiplies by the one constant pi / 180; the float form by its float value.
	const double pi_over_180 = 3.14159265358979323846 / 180.0;
	const float pi_over_180_f = float_reference::div((float)3.14159265358979323846, 180.0f);
	const double degrees[] = { 0.0, 1.0, 45.0, 90.0, -30.0, 33.3, 359.999, 1.0e6 };
	for (double d : degrees) {
		SCOPED_TRACE(d);
		// One stored constant means one rounding per call. Multiplying by pi and then dividing by
		// 180 would round twice and could change the last bit.
		EXPECT_TRUE(same_bits(Math::deg_to_rad(d), d * pi_over_180));
		EXPECT_TRUE(same_bits(Math::deg_to_rad((float)d), float_reference::mul((float)d, pi_over_180_f)));
		EXPECT_TRUE(same_bits(Math::rad_to_deg(d), d * (180.0 / 3.14159265358979323846)));
	}
}

TEST(StandInMathScalar, ZeroApproxComparesAgainstTheEpsilonOfItsOwnPrecision) {
	struct Case {
		double value;
		bool zero;
	};
	// The comparison is strict, so a value of exactly 1.0e-5 is not zero, and NaN fails it.
	const Case doubles[] = {
		{ 0.0, true }, { -0.0, true }, { 9.99999e-6, true }, { 1.0e-5, false }, { -1.0e-5, false }, { -9.9e-6, true }, { 1.0, false }, { std::numeric_limits<double>::quiet_NaN(), false }
	};
	for (const Case &c : doubles) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(Math::is_zero_approx(c.value), c.zero);
	}
	// The float nearest 1e-5 lies just below the double 1e-5: the float overload compares with
	// that same float, so the value is not zero as a float but is zero as a double.
	const float epsilon_f = 1.0e-5f;
	EXPECT_FALSE(Math::is_zero_approx(epsilon_f));
	EXPECT_TRUE(Math::is_zero_approx((double)epsilon_f));
	// One step toward zero from the float epsilon is the largest float that still counts as zero.
	EXPECT_TRUE(Math::is_zero_approx(std::nextafter(epsilon_f, 0.0f)));
	EXPECT_FALSE(Math::is_zero_approx(kNaN));
	EXPECT_FALSE(Math::is_zero_approx(kInf));
}

TEST(StandInMathScalar, EqualApproxScalesWithTheLeftValue) {
	EXPECT_TRUE(Math::is_equal_approx(1.0, 1.0 + 9.0e-6));
	EXPECT_FALSE(Math::is_equal_approx(1.0, 1.0 + 1.1e-5));
	// The tolerance is 1.0e-5 times the left value, here 0.01, so a difference of 0.009 passes and
	// 0.011 fails.
	EXPECT_TRUE(Math::is_equal_approx(1000.0, 1000.009));
	EXPECT_FALSE(Math::is_equal_approx(1000.0, 1000.011));
	// Infinity minus infinity is NaN, which no tolerance accepts, so this needs an exact equality
	// check first.
	EXPECT_TRUE(Math::is_equal_approx((double)INFINITY, (double)INFINITY));
	EXPECT_FALSE(Math::is_equal_approx(kNaN, kNaN));
	// An explicit tolerance is absolute and strict: the difference of 0.5 passes under 0.6 but not
	// under 0.5.
	EXPECT_TRUE(Math::is_equal_approx(1.0f, 1.5f, 0.6f));
	EXPECT_FALSE(Math::is_equal_approx(1.0f, 1.5f, 0.5f));
}

TEST(StandInMathScalar, ClassificationOfSpecialValues) {
	struct Case {
		float value;
		bool finite, nan, inf;
	};
	const Case cases[] = {
		{ 0.0f, true, false, false },
		{ -1.5f, true, false, false },
		{ std::numeric_limits<float>::max(), true, false, false },
		{ std::numeric_limits<float>::denorm_min(), true, false, false },
		{ kInf, false, false, true },
		{ -kInf, false, false, true },
		{ kNaN, false, true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(Math::is_finite(c.value), c.finite);
		EXPECT_EQ(Math::is_nan(c.value), c.nan);
		EXPECT_EQ(Math::is_inf(c.value), c.inf);
		// Widening to double keeps a value finite, infinite or NaN, so the same expectations
		// apply.
		EXPECT_EQ(Math::is_finite((double)c.value), c.finite);
		EXPECT_EQ(Math::is_nan((double)c.value), c.nan);
		EXPECT_EQ(Math::is_inf((double)c.value), c.inf);
	}
}

TEST(StandInMathScalar, AbsClearsTheSignOfZeroAndKeepsNaN) {
	// Negating only values below zero would return -0 here, because -0 is not less than 0.
	EXPECT_TRUE(same_bits(Math::abs(-0.0f), 0.0f));
	EXPECT_TRUE(same_bits(Math::abs(-0.0), 0.0));
	EXPECT_TRUE(same_bits(Math::abs(-2.5f), 2.5f));
	EXPECT_TRUE(same_bits(Math::abs(-kInf), kInf));
	EXPECT_TRUE(Math::is_nan(Math::abs(kNaN)));
	EXPECT_EQ(Math::abs((int64_t)-7), 7);
	EXPECT_EQ(Math::abs((int32_t)-7), 7);
}

TEST(StandInMathScalar, MinMaxClampAndSignFollowTheirComparison) {
	// MAX is a > b ? a : b and MIN a < b ? a : b: a NaN on either side selects the right operand.
	EXPECT_EQ(MAX(1, 2), 2);
	EXPECT_EQ(MIN(1, 2), 1);
	EXPECT_TRUE(Math::is_nan(MAX(1.0f, kNaN)));
	EXPECT_EQ(MAX(kNaN, 1.0f), 1.0f);
	EXPECT_EQ(MIN(kNaN, 1.0f), 1.0f);
	// The two zeros compare equal, so the right operand is returned along with its sign.
	EXPECT_TRUE(same_bits(MAX(0.0f, -0.0f), -0.0f));
	EXPECT_TRUE(same_bits(MIN(-0.0f, 0.0f), 0.0f));

	EXPECT_EQ(CLAMP(5, 1, 3), 3);
	EXPECT_EQ(CLAMP(-5, 1, 3), 1);
	EXPECT_EQ(CLAMP(2, 1, 3), 2);
	// NaN is neither below the minimum nor above the maximum, so it passes through unclamped.
	EXPECT_TRUE(Math::is_nan(CLAMP(kNaN, 0.0f, 1.0f)));

	EXPECT_EQ(SIGN(-3.5f), -1.0f);
	EXPECT_EQ(SIGN(2.0), 1.0);
	EXPECT_EQ(SIGN(0.0f), 0.0f);
	// NaN is neither positive nor negative, so it gets the same answer as zero.
	EXPECT_EQ(SIGN(kNaN), 0.0f);
	EXPECT_EQ(SIGN(-4), -1);

	int a = 1, b = 2;
	SWAP(a, b);
	EXPECT_EQ(a, 2);
	EXPECT_EQ(b, 1);
}
