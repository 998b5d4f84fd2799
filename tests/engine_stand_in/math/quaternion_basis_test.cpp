// Quaternion <-> Basis in the engine's float steps, and the Variant conversions built on them.

#include "float_reference.hpp"

#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/quaternion.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace godot;
namespace ref = float_reference;
using ref::same_bits;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

testing::AssertionResult same_bits(const Quaternion &p_actual, const Quaternion &p_expected) {
	const float actual[4] = { p_actual.x, p_actual.y, p_actual.z, p_actual.w };
	const float expected[4] = { p_expected.x, p_expected.y, p_expected.z, p_expected.w };
	for (int i = 0; i < 4; i++) {
		testing::AssertionResult component = ref::same_bits(actual[i], expected[i]);
		if (!component) {
			return testing::AssertionFailure() << "component " << i << ": " << component.message();
		}
	}
	return testing::AssertionSuccess();
}

// s = 2 / (((x·x + y·y) + z·z) + w·w); each entry from the scaled products, e.g.
// rows[0][0] = 1 − (y·(y·s) + z·(z·s)), rows[0][1] = x·(y·s) − w·(z·s).
Basis reference_basis(const Quaternion &q) {
	const float length_squared = ref::add(ref::add(ref::add(ref::mul(q.x, q.x), ref::mul(q.y, q.y)), ref::mul(q.z, q.z)), ref::mul(q.w, q.w));
	const float s = ref::div(2.0f, length_squared);
	const float xs = ref::mul(q.x, s), ys = ref::mul(q.y, s), zs = ref::mul(q.z, s);
	const float wx = ref::mul(q.w, xs), wy = ref::mul(q.w, ys), wz = ref::mul(q.w, zs);
	const float xx = ref::mul(q.x, xs), xy = ref::mul(q.x, ys), xz = ref::mul(q.x, zs);
	const float yy = ref::mul(q.y, ys), yz = ref::mul(q.y, zs), zz = ref::mul(q.z, zs);
	return Basis(ref::sub(1.0f, ref::add(yy, zz)), ref::sub(xy, wz), ref::add(xz, wy),
			ref::add(xy, wz), ref::sub(1.0f, ref::add(xx, zz)), ref::sub(yz, wx),
			ref::sub(xz, wy), ref::add(yz, wx), ref::sub(1.0f, ref::add(xx, yy)));
}

// A positive trace t gives w = √(t + 1)·0.5 and x = (m21 − m12)·(0.5 / √(t + 1)), and so on;
// otherwise the largest diagonal entry i (an earlier one on a tie) gives
// q[i] = √(((m_ii − m_jj) − m_kk) + 1)·0.5, with j = i + 1 and k = i + 2 (mod 3).
Quaternion reference_quaternion(const Basis &b) {
	const auto m = [&](int r, int c) { return b.rows[r][c]; };
	const float trace = ref::add(ref::add(m(0, 0), m(1, 1)), m(2, 2));
	float q[4];
	if (trace > 0.0f) {
		const float root = ref::root(ref::add(trace, 1.0f));
		const float s = ref::div(0.5f, root);
		q[3] = ref::mul(root, 0.5f);
		q[0] = ref::mul(ref::sub(m(2, 1), m(1, 2)), s);
		q[1] = ref::mul(ref::sub(m(0, 2), m(2, 0)), s);
		q[2] = ref::mul(ref::sub(m(1, 0), m(0, 1)), s);
	} else {
		int i = 0;
		if (m(0, 0) < m(1, 1)) {
			i = m(1, 1) < m(2, 2) ? 2 : 1;
		} else if (m(0, 0) < m(2, 2)) {
			i = 2;
		}
		const int j = (i + 1) % 3;
		const int k = (i + 2) % 3;
		const float root = ref::root(ref::add(ref::sub(ref::sub(m(i, i), m(j, j)), m(k, k)), 1.0f));
		const float s = ref::div(0.5f, root);
		q[i] = ref::mul(root, 0.5f);
		q[3] = ref::mul(ref::sub(m(k, j), m(j, k)), s);
		q[j] = ref::mul(ref::add(m(j, i), m(i, j)), s);
		q[k] = ref::mul(ref::add(m(k, i), m(i, k)), s);
	}
	return Quaternion(q[0], q[1], q[2], q[3]);
}

const Quaternion kQuaternions[] = {
	Quaternion(),
	Quaternion(0.1f, 0.7f, -0.3f, 0.6403124f),
	Quaternion(-0.5f, 0.5f, 0.5f, -0.5f),
	Quaternion(1, 0, 0, 0),
	Quaternion(0, 1, 0, 0),
	Quaternion(0, 0, 1, 0),
	Quaternion(2, 0, 0, 0), // not normalized: still a rotation
	Quaternion(0.3f, -1.7f, 2.2f, 0.9f),
	Quaternion(1e-20f, 0, 0, 1e-20f), // |q|² underflows: infinite scale
	Quaternion(0, 0, 0, 0),
	Quaternion(kNaN, 0, 0, 1),
};

const Basis kBases[] = {
	Basis(),
	Basis(Vector3(0.36f, 0.48f, -0.8f), Vector3(-0.8f, 0.6f, 0.0f), Vector3(0.48f, 0.64f, 0.6f)), // trace > 0
	Basis(1, 0, 0, 0, -1, 0, 0, 0, -1), // 180° about x: the x diagonal entry leads
	Basis(-1, 0, 0, 0, 1, 0, 0, 0, -1), // about y
	Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1), // about z
	Basis(-0.5f, 0.1f, 0.2f, 0.3f, -0.5f, 0.4f, 0.6f, 0.7f, -0.5f), // a three-way tie: x leads
	Basis(0.2f, 0.9f, -0.3f, 0.1f, 0.2f, 0.8f, -0.7f, 0.6f, -0.9f), // x and y tie: x leads
	Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), // a scale, not a rotation
	Basis(0, 0, 0, 0, 0, 0, 0, 0, 0),
	Basis(kNaN, 0, 0, 0, 1, 0, 0, 0, 1),
	Basis(1, 0, 0, 0, kNaN, 0, 0, 0, -3),
};

} // namespace

TEST(StandInMathQuaternionBasis, BasisOfAQuaternionInTheEngineSteps) {
	for (const Quaternion &q : kQuaternions) {
		SCOPED_TRACE(testing::Message() << q.x << ", " << q.y << ", " << q.z << ", " << q.w);
		EXPECT_TRUE(same_bits(Basis(q), reference_basis(q)));
		Basis set;
		set.set_quaternion(q);
		EXPECT_TRUE(same_bits(set, reference_basis(q)));
	}
	EXPECT_TRUE(same_bits(Basis(Quaternion(0, 0, 1, 0)), Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1)));
	EXPECT_TRUE(std::isnan(Basis(Quaternion(0, 0, 0, 0)).rows[0][0]));
}

TEST(StandInMathQuaternionBasis, QuaternionOfABasisInTheEngineSteps) {
	for (const Basis &b : kBases) {
		SCOPED_TRACE(testing::Message() << b.rows[0][0] << ", " << b.rows[1][1] << ", " << b.rows[2][2]);
		EXPECT_TRUE(same_bits(b.get_quaternion(), reference_quaternion(b)));
		EXPECT_TRUE(same_bits(Quaternion(b), reference_quaternion(b)));
	}
	EXPECT_TRUE(same_bits(Basis(1, 0, 0, 0, -1, 0, 0, 0, -1).get_quaternion(), Quaternion(1, 0, 0, 0)));
	EXPECT_TRUE(same_bits(Basis(0, 0, 0, 0, 0, 0, 0, 0, 0).get_quaternion(), Quaternion(0.5f, 0, 0, 0)));
}

// A unit quaternion comes back from its basis up to rounding (or as its negation, the same rotation).
TEST(StandInMathQuaternionBasis, UnitQuaternionsSurviveTheRoundTrip) {
	for (const Quaternion &q : { kQuaternions[1], kQuaternions[2], kQuaternions[3], kQuaternions[4], kQuaternions[5] }) {
		const Quaternion back = Basis(q).get_quaternion();
		const float sign = back.dot(q) < 0 ? -1.0f : 1.0f;
		EXPECT_NEAR(back.x * sign, q.x, 1e-6f);
		EXPECT_NEAR(back.y * sign, q.y, 1e-6f);
		EXPECT_NEAR(back.z * sign, q.z, 1e-6f);
		EXPECT_NEAR(back.w * sign, q.w, 1e-6f);
	}
}

// The engine converts a Basis or a Transform3D's basis to a Quaternion, a Quaternion to a Basis,
// and a Quaternion to a Transform3D with no translation, with these same steps.
TEST(StandInMathQuaternionBasis, VariantConversionsUseTheSameSteps) {
	for (const Basis &b : kBases) {
		EXPECT_TRUE(same_bits(Quaternion(Variant(b)), reference_quaternion(b)));
		EXPECT_TRUE(same_bits(Quaternion(Variant(Transform3D(b, Vector3(1, 2, 3)))), reference_quaternion(b)));
	}
	for (const Quaternion &q : kQuaternions) {
		EXPECT_TRUE(same_bits(Basis(Variant(q)), reference_basis(q)));
		const Transform3D transform = Variant(q);
		EXPECT_TRUE(same_bits(transform.basis, reference_basis(q)));
		EXPECT_TRUE(same_bits(transform.origin, Vector3()));
	}
	EXPECT_TRUE(same_bits(Quaternion(Variant(Vector3(1, 2, 3))), Quaternion()));
	EXPECT_TRUE(same_bits(Basis(Variant(Vector4(1, 2, 3, 4))), Basis()));
}
