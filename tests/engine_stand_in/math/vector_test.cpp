// Vectors and Color: arithmetic, products, lengths, normalisation, equality and the octahedral
// encoding, compared bit for bit with the step-by-step float reference.

#include "float_reference.hpp"

#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/plane.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>
#include <godot_cpp/variant/vector3i.hpp>
#include <godot_cpp/variant/vector4.hpp>

#include <stand_in/engine_log.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace godot;
namespace ref = float_reference;
using ref::same_bits;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Pair3 {
	Vector3 a;
	Vector3 b;
};

// Chosen so that a different summation order, or a fused multiply-add, changes the result.
const std::vector<Pair3> &vector_pairs() {
	// Built on the first call and kept for the rest of the program, so the returned reference
	// stays valid. The literal 16777217 is 2^24 + 1, which a float cannot hold; it is stored as
	// 16777216. In the fourth pair 1e-30 · 1e-10 is a subnormal float, so a build that flushes
	// those to zero gives a different product.
	static const std::vector<Pair3> pairs = {
		{ Vector3(1.0f, 1.0e8f, -1.0e8f), Vector3(1.0f, 1.0f, 1.0f) },
		{ Vector3(0.1f, 0.2f, 0.3f), Vector3(0.7f, -1.3f, 2.9f) },
		{ Vector3(1.0e-3f, 3.0e7f, -2.5f), Vector3(1.1f, 1.0f / 3.0f, 7.77f) },
		{ Vector3(-0.0f, 5.5f, 1.0e-30f), Vector3(3.0f, -2.0f, 1.0e-10f) },
		{ Vector3(16777217.0f, 0.5f, 0.25f), Vector3(1.0f / 7.0f, 1.0f / 9.0f, 1.0f / 11.0f) },
	};
	return pairs;
}

Vector3 reference_normalized(const Vector3 &v) {
	// Non-finite input has to leave here: a NaN squared length is not equal to 0, so it would pass
	// the next check and spread through the divisions.
	if (!v.is_finite()) {
		return Vector3();
	}
	const float l2 = ref::dot3(v.x, v.y, v.z, v.x, v.y, v.z);
	// The test is for exact zero, with no tolerance, so a tiny vector whose squares do not vanish
	// is still scaled to unit length.
	if (l2 == 0.0f) {
		return Vector3();
	}
	const float l = ref::root(l2);
	// Each component is divided by the length. Multiplying by a rounded 1 / l would round twice
	// and could differ in the last bit.
	return Vector3(ref::div(v.x, l), ref::div(v.y, l), ref::div(v.z, l));
}

} // namespace

TEST(StandInMathVector3, DotLengthAndCrossFollowTheFormulaOrder) {
	for (const Pair3 &p : vector_pairs()) {
		const Vector3 &a = p.a;
		const Vector3 &b = p.b;
		SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
		EXPECT_TRUE(same_bits(a.dot(b), ref::dot3(a.x, a.y, a.z, b.x, b.y, b.z)));
		const float l2 = ref::dot3(a.x, a.y, a.z, a.x, a.y, a.z);
		EXPECT_TRUE(same_bits(a.length_squared(), l2));
		EXPECT_TRUE(same_bits(a.length(), ref::root(l2)));
		// Each component rounds two products and then their difference, in this order; swapping
		// the products would flip the sign.
		const Vector3 cross(
				ref::sub(ref::mul(a.y, b.z), ref::mul(a.z, b.y)),
				ref::sub(ref::mul(a.z, b.x), ref::mul(a.x, b.z)),
				ref::sub(ref::mul(a.x, b.y), ref::mul(a.y, b.x)));
		EXPECT_TRUE(same_bits(a.cross(b), cross));
	}
	// The order-sensitive case itself: (1 + 1e8) - 1e8 is 0 in float, not 1.
	EXPECT_EQ(Vector3(1.0f, 1.0e8f, -1.0e8f).dot(Vector3(1, 1, 1)), 0.0f);
}

TEST(StandInMathVector3, ArithmeticIsPerComponent) {
	for (const Pair3 &p : vector_pairs()) {
		const Vector3 &a = p.a;
		const Vector3 &b = p.b;
		EXPECT_TRUE(same_bits(a + b, Vector3(ref::add(a.x, b.x), ref::add(a.y, b.y), ref::add(a.z, b.z))));
		EXPECT_TRUE(same_bits(a - b, Vector3(ref::sub(a.x, b.x), ref::sub(a.y, b.y), ref::sub(a.z, b.z))));
		EXPECT_TRUE(same_bits(a * b, Vector3(ref::mul(a.x, b.x), ref::mul(a.y, b.y), ref::mul(a.z, b.z))));
		// No second operand in the pairs has a zero component, so this division brings in no
		// infinity or NaN.
		EXPECT_TRUE(same_bits(a / b, Vector3(ref::div(a.x, b.x), ref::div(a.y, b.y), ref::div(a.z, b.z))));
		EXPECT_TRUE(same_bits(a * 0.3f, Vector3(ref::mul(a.x, 0.3f), ref::mul(a.y, 0.3f), ref::mul(a.z, 0.3f))));
		EXPECT_TRUE(same_bits(0.3f * a, a * 0.3f));
		// A double scalar is narrowed to float first.
		EXPECT_TRUE(same_bits(0.3 * a, a * (float)0.3));
		// Dividing by 3 must stay a division: a third is not exact in float, so multiplying by the
		// reciprocal may round differently.
		EXPECT_TRUE(same_bits(a / 3.0f, Vector3(ref::div(a.x, 3.0f), ref::div(a.y, 3.0f), ref::div(a.z, 3.0f))));
		// The compound operators are held to the binary ones checked above. c is reset from a
		// before each, so one wrong result does not carry into the next check.
		Vector3 c = a;
		c += b;
		EXPECT_TRUE(same_bits(c, a + b));
		c = a;
		c -= b;
		EXPECT_TRUE(same_bits(c, a - b));
		c = a;
		c *= 0.3f;
		EXPECT_TRUE(same_bits(c, a * 0.3f));
		c = a;
		c /= 3.0f;
		EXPECT_TRUE(same_bits(c, a / 3.0f));
		EXPECT_TRUE(same_bits(-a, Vector3(-a.x, -a.y, -a.z)));
	}
}

TEST(StandInMathVector3, NormalizedDividesBySquareRootAndZeroesDegenerateInput) {
	const Vector3 inputs[] = {
		Vector3(3.0f, 4.0f, 12.0f),
		Vector3(0.1f, 0.2f, 0.3f),
		Vector3(1.0e-20f, 0.0f, 0.0f), // squares to zero: the zero vector
		Vector3(1.0e30f, 1.0e30f, 0.0f), // squares overflow: finite input, infinite length
		Vector3(),
		Vector3(kNaN, 1.0f, 0.0f),
		Vector3(kInf, 0.0f, 0.0f),
		Vector3(-0.0f, -2.0f, 0.0f),
	};
	for (const Vector3 &v : inputs) {
		SCOPED_TRACE(testing::Message() << v.x << " " << v.y << " " << v.z);
		EXPECT_TRUE(same_bits(v.normalized(), reference_normalized(v)));
		// normalize works in place, so it gets a copy; v is still needed for the reference.
		Vector3 w = v;
		w.normalize();
		EXPECT_TRUE(same_bits(w, reference_normalized(v)));
	}
	// Traced by hand: 1e30 squared is beyond the float range of about 3.4e38, so the length is
	// infinite and 1e30 / infinity is +0. The finite check does not catch this input, since its
	// components are finite.
	EXPECT_TRUE(same_bits(Vector3(1.0e30f, 1.0e30f, 0.0f).normalized(), Vector3(0.0f, 0.0f, 0.0f)));
}

TEST(StandInMathVector3, FinitenessAbsAndEquality) {
	EXPECT_TRUE(Vector3(1, 2, 3).is_finite());
	EXPECT_FALSE(Vector3(1, kNaN, 3).is_finite());
	EXPECT_FALSE(Vector3(1, 2, -kInf).is_finite());
	// The middle component must come out as +0. An abs written as "negate if below 0" would leave
	// -0 as it is, and the bit comparison would show it.
	EXPECT_TRUE(same_bits(Vector3(-1.5f, -0.0f, 2.0f).abs(), Vector3(1.5f, 0.0f, 2.0f)));

	// Equality goes by float value, not by bits: the two zeros are equal although their signs
	// differ, and NaN is unequal even to itself.
	EXPECT_TRUE(Vector3(0.0f, 1.0f, 2.0f) == Vector3(-0.0f, 1.0f, 2.0f));
	EXPECT_FALSE(Vector3(kNaN, 1.0f, 2.0f) == Vector3(kNaN, 1.0f, 2.0f));
	EXPECT_TRUE(Vector3(kNaN, 1.0f, 2.0f) != Vector3(kNaN, 1.0f, 2.0f));
	EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 4));

	Vector3 v(7, 8, 9);
	EXPECT_EQ(v[0], 7.0f);
	EXPECT_EQ(v[1], 8.0f);
	EXPECT_EQ(v[2], 9.0f);
	// Writing through the index must reach the named member, which the next line reads back.
	v[1] = 5.0f;
	EXPECT_EQ(v.y, 5.0f);
	EXPECT_TRUE(same_bits(Vector3(), Vector3(0.0f, 0.0f, 0.0f)));
}

TEST(StandInMathVector2, LengthNormalizationAndProducts) {
	const Vector2 inputs[] = {
		Vector2(3.0f, 4.0f), Vector2(0.1f, 0.7f), Vector2(1.0e8f, 1.0f), Vector2(-2.5f, 1.0e-3f),
		Vector2(1.0e-25f, 0.0f), Vector2(1.0e30f, 1.0e30f), Vector2(kNaN, 0.0f), Vector2(0.0f, -kInf), Vector2(),
	};
	for (const Vector2 &v : inputs) {
		SCOPED_TRACE(testing::Message() << v.x << " " << v.y);
		const float l2 = ref::add(ref::mul(v.x, v.x), ref::mul(v.y, v.y));
		EXPECT_TRUE(same_bits(v.length_squared(), l2));
		EXPECT_TRUE(same_bits(v.length(), ref::root(l2)));
		Vector2 expected;
		// expected starts as the zero vector and stays so for NaN, infinite or vanishing input:
		// 1e-25 squared is below the smallest float and becomes 0. (1e30, 1e30) passes both
		// checks, but its infinite length still divides it down to zero.
		if (v.is_finite() && l2 != 0.0f) {
			expected = Vector2(ref::div(v.x, ref::root(l2)), ref::div(v.y, ref::root(l2)));
		}
		EXPECT_TRUE(same_bits(v.normalized(), expected));
		const Vector2 w(0.3f, -1.7f);
		EXPECT_TRUE(same_bits(v.dot(w), ref::add(ref::mul(v.x, w.x), ref::mul(v.y, w.y))));
		// The 2D cross product is one signed number. For v = (3, 4) it is 3 · (-1.7) - 4 · 0.3 =
		// -6.3, while the dot product above is 0.9 - 6.8 = -5.9.
		EXPECT_TRUE(same_bits(v.cross(w), ref::sub(ref::mul(v.x, w.y), ref::mul(v.y, w.x))));
	}
	EXPECT_FALSE(Vector2(kNaN, 0.0f).is_finite());
	EXPECT_TRUE(same_bits(Vector2(-1.0f, -0.0f).abs(), Vector2(1.0f, 0.0f)));
	EXPECT_TRUE(same_bits(Vector2(1.0f, 2.0f) - Vector2(0.5f, 4.0f), Vector2(0.5f, -2.0f)));
	EXPECT_TRUE(same_bits(Vector2(1.0f, 2.0f) * 0.1f, Vector2(ref::mul(1.0f, 0.1f), ref::mul(2.0f, 0.1f))));
	EXPECT_FALSE(Vector2(kNaN, 0.0f) == Vector2(kNaN, 0.0f));
}

TEST(StandInMathVector3, OctahedronEncodeFoldsTheLowerHalfWithSignOfZeroPositive) {
	struct Case {
		Vector3 n;
		Vector2 expected;
	};
	// These inputs divide without rounding, so the answers can be written as literals. For (0.5,
	// -0.5, -1) the absolute sum is 2, giving (0.25, -0.25, -0.5). As z is negative, x and y fold
	// to (0.75, -0.75), and halving and adding 0.5 gives (0.875, 0.125).
	const Case exact[] = {
		{ Vector3(0, 0, 1), Vector2(0.5f, 0.5f) },
		{ Vector3(0, 0, -1), Vector2(1.0f, 1.0f) },
		{ Vector3(1, 0, 0), Vector2(1.0f, 0.5f) },
		{ Vector3(-1, 0, 0), Vector2(0.0f, 0.5f) },
		{ Vector3(0, -1, 0), Vector2(0.5f, 0.0f) },
		{ Vector3(0, 0.5f, -0.5f), Vector2(0.75f, 1.0f) },   // x = +0 folds with sign +1
		{ Vector3(-0.0f, 0.5f, -0.5f), Vector2(0.75f, 1.0f) }, // so does x = -0
		{ Vector3(0.5f, -0.5f, -1.0f), Vector2(0.875f, 0.125f) },
	};
	for (const Case &c : exact) {
		SCOPED_TRACE(testing::Message() << c.n.x << " " << c.n.y << " " << c.n.z);
		EXPECT_TRUE(same_bits(c.n.octahedron_encode(), c.expected));
	}

	// Inexact inputs against the step-by-step formula.
	const Vector3 inputs[] = { Vector3(0.3f, -0.2f, -0.5f), Vector3(0.6f, 0.48f, 0.64f), Vector3(-0.11f, 0.9f, -0.42f), Vector3(1.0f / 3.0f, -2.0f / 3.0f, -2.0f / 3.0f) };
	for (const Vector3 &v : inputs) {
		SCOPED_TRACE(testing::Message() << v.x << " " << v.y << " " << v.z);
		// Dividing by the sum of absolute values puts the vector on the octahedron |x| + |y| + |z|
		// = 1, so x and y alone fix it up to the sign of z.
		const float s = ref::add(ref::add(std::fabs(v.x), std::fabs(v.y)), std::fabs(v.z));
		const float x = ref::div(v.x, s), y = ref::div(v.y, s), z = ref::div(v.z, s);
		float ox = x, oy = y;
		// Each folded coordinate needs the other one's unfolded value, so the results go to ox and
		// oy while x and y stay unchanged. The >= test gives -0 the sign +1, where copying the
		// sign bit would give -1.
		if (z < 0.0f) {
			ox = ref::mul(ref::sub(1.0f, std::fabs(y)), x >= 0.0f ? 1.0f : -1.0f);
			oy = ref::mul(ref::sub(1.0f, std::fabs(x)), y >= 0.0f ? 1.0f : -1.0f);
		}
		// Moves the range from -1..1 to 0..1.
		const Vector2 expected(ref::add(ref::mul(ox, 0.5f), 0.5f), ref::add(ref::mul(oy, 0.5f), 0.5f));
		EXPECT_TRUE(same_bits(v.octahedron_encode(), expected));
	}
}

TEST(StandInMathVector3, OctahedronTangentEncodeBiasesYAndStoresTheSign) {
	// The encoded y is raised to at least this bias, then mapped to the upper half by y · 0.5 +
	// 0.5; a negative sign stores 1 minus that. Without the bias, y = 0 would give 0.5 for both
	// signs and the sign would be lost.
	const float bias = ref::div(1.0f, 32767.0f);
	const float biased_half = ref::add(ref::mul(bias, 0.5f), 0.5f);
	struct Case {
		Vector3 t;
		float sign;
		Vector2 expected;
	};
	const Case cases[] = {
		{ Vector3(0, 0, 1), 1.0f, Vector2(0.5f, 0.75f) },
		{ Vector3(0, 0, 1), -1.0f, Vector2(0.5f, 0.25f) },
		{ Vector3(0, 0, 1), 0.0f, Vector2(0.5f, 0.75f) }, // sign 0 counts as positive
		{ Vector3(0, -1, 0), 1.0f, Vector2(0.5f, biased_half) },
		{ Vector3(0, -1, 0), -1.0f, Vector2(0.5f, ref::sub(1.0f, biased_half)) },
		{ Vector3(0, 0, -1), 1.0f, Vector2(1.0f, 1.0f) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.t.x << " " << c.t.y << " " << c.t.z << " sign " << c.sign);
		EXPECT_TRUE(same_bits(c.t.octahedron_tangent_encode(c.sign), c.expected));
	}
	// A zero tangent encodes to NaN, and MAX(NaN, bias) picks the bias.
	const Vector2 from_zero = Vector3().octahedron_tangent_encode(1.0f);
	// The absolute sum is 0, so the components are 0 / 0. x has no lower bound applied and stays
	// NaN.
	EXPECT_TRUE(Math::is_nan(from_zero.x));
	// A comparison with NaN is false, so MAX falls through to its second argument; with the
	// arguments swapped it would return the NaN.
	EXPECT_TRUE(same_bits(from_zero.y, biased_half));
}

TEST(StandInMathColor, DefaultIsOpaqueBlackAndScalingIncludesAlpha) {
	const Color none;
	EXPECT_TRUE(same_bits(none.r, 0.0f));
	EXPECT_TRUE(same_bits(none.g, 0.0f));
	EXPECT_TRUE(same_bits(none.b, 0.0f));
	EXPECT_TRUE(same_bits(none.a, 1.0f));
	EXPECT_TRUE(Color() == Color(0, 0, 0, 1));
	EXPECT_TRUE(Color() != Color(0, 0, 0, 0));
	EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);

	const Color c(0.1f, 0.25f, 0.7f, 0.9f);
	const Color scaled = c * 0.3f;
	EXPECT_TRUE(same_bits(scaled.r, ref::mul(0.1f, 0.3f)));
	EXPECT_TRUE(same_bits(scaled.g, ref::mul(0.25f, 0.3f)));
	EXPECT_TRUE(same_bits(scaled.b, ref::mul(0.7f, 0.3f)));
	// Alpha scales like the colour channels and is not kept at 0.9.
	EXPECT_TRUE(same_bits(scaled.a, ref::mul(0.9f, 0.3f)));
	EXPECT_TRUE(0.3f * c == scaled);
	EXPECT_EQ(c[0], 0.1f);
	EXPECT_EQ(c[3], 0.9f);
	EXPECT_FALSE(Color(kNaN, 0, 0) == Color(kNaN, 0, 0));
}

// Compares bits, so unlike a comparison by value it also tells +0 from -0 in a channel.
bool same_color(const Color &p_a, const Color &p_b) {
	return same_bits(p_a.r, p_b.r) && same_bits(p_a.g, p_b.g) && same_bits(p_a.b, p_b.b) && same_bits(p_a.a, p_b.a);
}

// Channel values k/255 and k/15 below are the nearest floats to those fractions.
TEST(StandInMathColor, HexReadsRgba8FromTheHighByteDown) {
	// The bytes are red, green, blue, alpha from the top: 0x33 is 51 and 51 / 255 = 0.2, while
	// 0xCC is 204 and gives an alpha of 0.8. The next two cases would trade places if the byte
	// order were reversed.
	EXPECT_TRUE(same_color(Color::hex(0x336699CCu), Color(0.2f, 0.4f, 0.6f, 0.8f)));
	EXPECT_TRUE(same_color(Color::hex(0xFF000000u), Color(1, 0, 0, 0)));
	EXPECT_TRUE(same_color(Color::hex(0x000000FFu), Color(0, 0, 0, 1)));
	EXPECT_TRUE(same_color(Color::hex(0xFFFFFFFFu), Color(1, 1, 1, 1)));
}

TEST(StandInMathColor, HtmlReadsTheFourCodeForms) {
	// valid and printed are separate because the two functions can disagree: the last case is
	// rejected by html_is_valid, yet html reads it without a message.
	struct Case {
		const char *code;
		Color color;
		bool valid; // html_is_valid
		bool printed; // html printed "Invalid color code"
	};
	// A bad digit counts as -1, and a pair is an error when its sum is negative: "zz" gives -17
	// and "0z" gives -1, but "1z" gives 15 and passes. In the short forms a digit is a fraction of
	// 15, so the alpha 5 in "f0f5" is 1/3. A failed code yields the default opaque black.
	const Case cases[] = {
		{ "#336699", Color(0.2f, 0.4f, 0.6f, 1), true, false },
		{ "336699cc", Color(0.2f, 0.4f, 0.6f, 0.8f), true, false },
		{ "#0F0", Color(0, 1, 0, 1), true, false },
		{ "f0f5", Color(1, 0, 1, 1.0f / 3.0f), true, false },
		{ "#AbCdEf", Color(171.0f / 255.0f, 205.0f / 255.0f, 239.0f / 255.0f, 1), true, false },
		{ "#33669", Color(), false, true },
		{ "#zz6699", Color(), false, true },
		{ "#0z6699", Color(), false, true },
		{ "#fg0", Color(), false, true },
		{ "##fff", Color(), false, true },
		{ "#", Color(), false, true },
		// The engine's pair arithmetic: 16 * 1 + (-1) for "1z" is a channel of 15.
		{ "#1z1z1z", Color(15.0f / 255.0f, 15.0f / 255.0f, 15.0f / 255.0f, 1), false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		// Cleared for each case so that the count below covers just these two calls. One message
		// for a bad code therefore also shows that html_is_valid prints nothing.
		stand_in::clear_engine_messages();
		EXPECT_EQ(Color::html_is_valid(String(c.code)), c.valid);
		EXPECT_TRUE(same_color(Color::html(String(c.code)), c.color));
		const std::vector<stand_in::EngineMessage> printed = stand_in::engine_messages();
		// ASSERT rather than EXPECT, because printed[0] below must not be read from an empty list.
		ASSERT_EQ(printed.size(), c.printed ? 1u : 0u);
		if (c.printed) {
			EXPECT_NE(printed[0].text.find(std::string("Invalid color code: ") + c.code + "."), std::string::npos) << printed[0].text;
		}
	}
	// An empty code is no colour, silently.
	stand_in::clear_engine_messages();
	EXPECT_FALSE(Color::html_is_valid(String()));
	EXPECT_TRUE(same_color(Color::html(String()), Color()));
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
}

TEST(StandInMathValueTypes, DefaultsAndComponentEquality) {
	EXPECT_TRUE(Vector2i() == Vector2i(0, 0));
	EXPECT_TRUE(Vector2i(3, -4) + Vector2i(1, 1) == Vector2i(4, -3));
	// The order is lexicographic: x decides first, so 9 against 0 in y does not matter here, and y
	// breaks a tie in x. Equal vectors are not less than each other, as sorted containers require.
	EXPECT_TRUE(Vector2i(1, 9) < Vector2i(2, 0));
	EXPECT_TRUE(Vector2i(1, 0) < Vector2i(1, 1));
	EXPECT_FALSE(Vector2i(1, 1) < Vector2i(1, 1));
	EXPECT_TRUE(Vector3i(1, 2, 3) != Vector3i(1, 2, 4));
	EXPECT_EQ(Vector3i(1, 2, 3)[2], 3);

	EXPECT_TRUE(Vector4() == Vector4(0, 0, 0, 0));
	EXPECT_TRUE(Vector4(1, 2, 3, 1) != Vector4(1, 2, 3, 0));
	EXPECT_EQ(Vector4(1, 2, 3, 4)[3], 4.0f);

	const Plane none;
	EXPECT_TRUE(none.normal == Vector3());
	EXPECT_EQ(none.d, 0.0f);
	const Plane p(Vector3(0, 1, 0), 2.5f);
	EXPECT_TRUE(p == Plane(0, 1, 0, 2.5f));
	EXPECT_TRUE(p != Plane(0, 1, 0, 2.0f));
	EXPECT_FALSE(Plane(kNaN, 0, 0, 0) == Plane(kNaN, 0, 0, 0));
	// The distance is normal · point - d, here 0.3 - 2.5 = -2.2; it is negative on the side the
	// normal points away from.
	EXPECT_TRUE(same_bits(p.distance_to(Vector3(1.0f, 0.3f, 0.0f)), ref::sub(ref::dot3(0, 1, 0, 1.0f, 0.3f, 0.0f), 2.5f)));
}
