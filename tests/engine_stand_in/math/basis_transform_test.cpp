// Basis and Transform3D: row and column constructors, products in their summation order,
// axis-angle rotation, inversion, and the transform of a box.

#include "float_reference.hpp"

#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace godot;
namespace ref = float_reference;
using ref::same_bits;

namespace {

// Checks Basis and Transform3D mostly bit for bit against products, rotations and boxes rebuilt
// from float_reference steps, which pins the order of the roundings as well as the values. General
// inverses are compared within a tolerance, while small integers and powers of two give exact
// ones. Several Transform3D expectations are built from Basis results such as kSample.xform, so
// they rest on the Basis tests.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Irregular values, with magnitudes in kOther from 1.0e-3 to 1.0e7, make it likely that a sum
// taken in another order differs in its last bits.
const Basis kSample(0.1f, -0.7f, 1.3f, 2.9f, 0.05f, -1.1f, 0.33f, 4.0f, -0.6f);
const Basis kOther(1.0e7f, 0.2f, -3.0f, 0.125f, 1.0f / 3.0f, 7.0f, -0.9f, 2.2f, 1.0e-3f);

// p·q for row i of a and column j of b: (a[i][0]·b[0][j] + a[i][1]·b[1][j]) + a[i][2]·b[2][j]
Basis reference_product(const Basis &a, const Basis &b) {
	// This starts as the identity, but the loops overwrite all nine entries.
	Basis r;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			r.rows[i][j] = ref::dot3(a.rows[i][0], a.rows[i][1], a.rows[i][2], b.rows[0][j], b.rows[1][j], b.rows[2][j]);
		}
	}
	return r;
}

} // namespace

TEST(StandInMathBasis, DefaultIsIdentityAndNineNumbersAreRows) {
	const Basis identity;
	EXPECT_TRUE(same_bits(identity, Basis(1, 0, 0, 0, 1, 0, 0, 0, 1)));
	const Basis b(1, 2, 3, 4, 5, 6, 7, 8, 9);
	EXPECT_TRUE(same_bits(b.rows[0], Vector3(1, 2, 3)));
	EXPECT_TRUE(same_bits(b[1], Vector3(4, 5, 6)));
	EXPECT_TRUE(same_bits(b.rows[2], Vector3(7, 8, 9)));
}

TEST(StandInMathBasis, ThreeVectorsAreColumnsNotRows) {
	const Basis b(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
	// Each vector runs down a column, so row 0 collects the three x components.
	EXPECT_TRUE(same_bits(b.rows[0], Vector3(1, 4, 7)));
	EXPECT_TRUE(same_bits(b.rows[1], Vector3(2, 5, 8)));
	EXPECT_TRUE(same_bits(b.rows[2], Vector3(3, 6, 9)));
	EXPECT_TRUE(same_bits(b.get_column(0), Vector3(1, 2, 3)));
	EXPECT_TRUE(same_bits(b.get_column(2), Vector3(7, 8, 9)));
	// The local x axis goes where the first vector says.
	EXPECT_TRUE(same_bits(b.xform(Vector3(1, 0, 0)), Vector3(1, 2, 3)));
	EXPECT_TRUE(same_bits(b, Basis(1, 2, 3, 4, 5, 6, 7, 8, 9).transposed()));
}

TEST(StandInMathBasis, XformUsesRowsAndXformInvUsesColumns) {
	// The first vector sets a small term beside huge ones, where rounding depends on the order in
	// which the products are added.
	const Vector3 vectors[] = { Vector3(1.0f, 1.0e8f, -1.0e8f), Vector3(0.3f, -0.2f, 0.9f), Vector3(-7.5f, 1.0e-3f, 2.0f) };
	for (const Vector3 &v : vectors) {
		const Basis &b = kSample;
		EXPECT_TRUE(same_bits(b.xform(v), Vector3(
												  ref::dot3(b.rows[0].x, b.rows[0].y, b.rows[0].z, v.x, v.y, v.z),
												  ref::dot3(b.rows[1].x, b.rows[1].y, b.rows[1].z, v.x, v.y, v.z),
												  ref::dot3(b.rows[2].x, b.rows[2].y, b.rows[2].z, v.x, v.y, v.z))));
		// This multiplies by the transpose. It undoes xform only when the basis is orthonormal,
		// which kSample is not.
		EXPECT_TRUE(same_bits(b.xform_inv(v), Vector3(
													  ref::dot3(b.rows[0].x, b.rows[1].x, b.rows[2].x, v.x, v.y, v.z),
													  ref::dot3(b.rows[0].y, b.rows[1].y, b.rows[2].y, v.x, v.y, v.z),
													  ref::dot3(b.rows[0].z, b.rows[1].z, b.rows[2].z, v.x, v.y, v.z))));
		// Each of these is one component of xform_inv: the dot product of v with column 0, 1 or 2.
		EXPECT_TRUE(same_bits(b.tdotx(v), b.xform_inv(v).x));
		EXPECT_TRUE(same_bits(b.tdoty(v), b.xform_inv(v).y));
		EXPECT_TRUE(same_bits(b.tdotz(v), b.xform_inv(v).z));
	}
}

TEST(StandInMathBasis, ProductSumsRowTimesColumnInOrder) {
	EXPECT_TRUE(same_bits(kSample * kOther, reference_product(kSample, kOther)));
	EXPECT_TRUE(same_bits(kOther * kSample, reference_product(kOther, kSample)));
	Basis in_place = kSample;
	// The in-place form puts kOther on the right. Each entry needs a whole row of the old left
	// value, so overwriting entries as they are computed would spoil the rest of that row.
	in_place *= kOther;
	EXPECT_TRUE(same_bits(in_place, reference_product(kSample, kOther)));
	// Exact, because each sum is one entry times 1 plus zero products, and kSample has no zero
	// entry whose sign could change.
	EXPECT_TRUE(same_bits(Basis() * kSample, kSample));
}

TEST(StandInMathBasis, AxisAngleRotation) {
	struct Case {
		Vector3 axis;
		float angle;
	};
	// The axes have length 1 up to rounding, for example 0.2304 + 0.36 + 0.4096 = 1 for the
	// fourth, and the expected formula does not normalise them. The angles include a negative one,
	// one beyond a half turn and zero.
	const Case cases[] = {
		{ Vector3(0, 0, 1), 1.5707964f },
		{ Vector3(1, 0, 0), 0.3f },
		{ Vector3(0.6f, 0.0f, 0.8f), -2.2f },
		{ Vector3(0.48f, 0.6f, 0.64f), 4.0f },
		{ Vector3(0, 1, 0), 0.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.axis.x << " " << c.axis.y << " " << c.axis.z << " by " << c.angle);
		const Vector3 &a = c.axis;
		// A float argument selects the single-precision overloads. Computing in double and
		// rounding afterwards could give different last bits.
		const float cosine = std::cos(c.angle);
		const float sine = std::sin(c.angle);
		const float t = ref::sub(1.0f, cosine);
		const float xx = ref::mul(a.x, a.x), yy = ref::mul(a.y, a.y), zz = ref::mul(a.z, a.z);
		const float xyt = ref::mul(ref::mul(a.x, a.y), t), zs = ref::mul(a.z, sine);
		const float xzt = ref::mul(ref::mul(a.x, a.z), t), ys = ref::mul(a.y, sine);
		const float yzt = ref::mul(ref::mul(a.y, a.z), t), xs = ref::mul(a.x, sine);
		// Entries mirrored across the diagonal share one symmetric term and differ in the sign of
		// the sine term. For the quarter turn about z the rows come out near (0, -1, 0), (1, 0, 0)
		// and (0, 0, 1).
		const Basis expected(
				ref::add(xx, ref::mul(cosine, ref::sub(1.0f, xx))), ref::sub(xyt, zs), ref::add(xzt, ys),
				ref::add(xyt, zs), ref::add(yy, ref::mul(cosine, ref::sub(1.0f, yy))), ref::sub(yzt, xs),
				ref::sub(xzt, ys), ref::add(yzt, xs), ref::add(zz, ref::mul(cosine, ref::sub(1.0f, zz))));
		EXPECT_TRUE(same_bits(Basis(a, c.angle), expected));
		// Starting from kSample shows that the old values are replaced, not combined with the
		// rotation.
		Basis set = kSample;
		set.set_axis_angle(a, c.angle);
		EXPECT_TRUE(same_bits(set, expected));
	}
	// A quarter turn about z takes x to y (right-handed).
	const Vector3 turned = Basis(Vector3(0, 0, 1), (float)(Math::PI / 2)).xform(Vector3(1, 0, 0));
	// The float angle is not exactly a quarter turn, so its cosine is about -4.4e-8 instead of 0.
	EXPECT_NEAR(turned.x, 0.0f, 1e-7f);
	EXPECT_NEAR(turned.y, 1.0f, 1e-7f);
}

TEST(StandInMathBasis, DeterminantInverseAndTranspose) {
	EXPECT_EQ(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4).determinant(), 24.0f);
	// 1 * (0 - 24) - 2 * (0 - 20) + 3 * (0 - 5) = -24 + 40 - 15 = 1, which is why this basis has
	// an all-integer inverse below.
	EXPECT_EQ(Basis(1, 2, 3, 0, 1, 4, 5, 6, 0).determinant(), 1.0f);
	// Rows 0 and 2 add up to twice row 1, so the rows are dependent: -3 + 12 - 9 = 0.
	EXPECT_EQ(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9).determinant(), 0.0f);

	// Exact cases: a diagonal basis and a unimodular integer basis.
	EXPECT_TRUE(same_bits(Basis(2, 0, 0, 0, 4, 0, 0, 0, 8).inverse(), Basis(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f)));
	EXPECT_TRUE(same_bits(Basis(1, 2, 3, 0, 1, 4, 5, 6, 0).inverse(), Basis(-24, 18, 5, 20, -15, -4, -5, 4, 1)));
	// A general basis: the product with its inverse is the identity up to rounding.
	const Basis product = kSample * kSample.inverse();
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_NEAR(product.rows[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
		}
	}
	// A singular basis is inverted without a check: the result is not finite.
	EXPECT_FALSE(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9).inverse().is_finite());

	Basis t = kSample;
	t.transpose();
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_TRUE(same_bits(t.rows[i][j], kSample.rows[j][i]));
		}
	}
	EXPECT_TRUE(same_bits(kSample.transposed(), t));
}

TEST(StandInMathBasis, FinitenessAndEquality) {
	EXPECT_TRUE(kSample.is_finite());
	Basis b = kSample;
	b.rows[2][1] = kNaN;
	EXPECT_FALSE(b.is_finite());
	// A single NaN entry makes the basis unequal even to itself.
	EXPECT_FALSE(b == b);
	EXPECT_TRUE(b != b);
	b.rows[2][1] = std::numeric_limits<float>::infinity();
	EXPECT_FALSE(b.is_finite());
	EXPECT_TRUE(Basis() == Basis(1, 0, 0, 0, 1, 0, 0, 0, -0.0f + 1.0f));
	// Equality goes by value, so -0 matches 0 here, although same_bits would tell them apart.
	EXPECT_TRUE(Basis(0, 0, 0, 0, 0, 0, 0, 0, 0) == Basis(-0.0f, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(StandInMathTransform3D, XformAddsTheOriginAfterTheRowProducts) {
	const Transform3D t(kSample, Vector3(0.1f, -5.0f, 1.0e6f));
	const Vector3 v(0.3f, -0.2f, 0.9f);
	const Vector3 rotated = kSample.xform(v);
	// The row sum is finished before the origin is added. Floats near 1.0e6 are 0.0625 apart, so
	// bringing the origin in earlier could round differently.
	EXPECT_TRUE(same_bits(t.xform(v), Vector3(ref::add(rotated.x, 0.1f), ref::add(rotated.y, -5.0f), ref::add(rotated.z, 1.0e6f))));
	EXPECT_TRUE(same_bits(Transform3D().xform(v), v));
	EXPECT_TRUE(same_bits(Transform3D().basis, Basis()));
	EXPECT_TRUE(same_bits(Transform3D().origin, Vector3()));

	// The twelve-number constructor takes the basis rows, then the origin.
	const Transform3D numbers(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
	EXPECT_TRUE(same_bits(numbers.basis, Basis(1, 2, 3, 4, 5, 6, 7, 8, 9)));
	EXPECT_TRUE(same_bits(numbers.origin, Vector3(10, 11, 12)));
	// The four-vector constructor takes basis columns.
	const Transform3D axes(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(10, 11, 12));
	EXPECT_TRUE(same_bits(axes.basis.rows[0], Vector3(1, 4, 7)));
}

TEST(StandInMathTransform3D, BoxTransformPicksTheSmallerProductPerEntry) {
	// Exact dyadic numbers: the result must equal the box around the eight transformed corners.
	const Transform3D t(Basis(-1.0f, 2.0f, 0.0f, 0.0f, -3.0f, 0.5f, 1.0f, -0.25f, -2.0f), Vector3(1.0f, 2.0f, -3.0f));
	const AABB boxes[] = {
		AABB(Vector3(-1.0f, -2.0f, -3.0f), Vector3(2.0f, 3.0f, 4.0f)),
		AABB(Vector3(0.5f, 0.25f, 8.0f), Vector3(0.0f, 1.0f, 0.5f)),
		AABB(Vector3(4.0f, -1.0f, 2.0f), Vector3(-2.0f, 0.5f, -1.0f)), // negative size
	};
	for (const AABB &box : boxes) {
		// The infinities let the first corner replace both bounds. For the first box, row 0 gives
		// a minimum of 1 - 1 - 4 = -4 and a maximum of 1 + 1 + 2 = 4, the same as choosing the
		// smaller or larger product for each axis separately.
		Vector3 lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
		for (int k = 0; k < 8; k++) {
			const Vector3 corner = t.xform(box.get_endpoint(k));
			for (int i = 0; i < 3; i++) {
				lo[i] = std::min(lo[i], corner[i]);
				hi[i] = std::max(hi[i], corner[i]);
			}
		}
		EXPECT_TRUE(same_bits(t.xform(box), AABB(lo, hi - lo)));
	}
}

TEST(StandInMathTransform3D, BoxTransformAccumulatesFromTheOriginInColumnOrder) {
	const Transform3D t(Basis(0.1f, -0.7f, 1.3f, -2.9f, 0.05f, -1.1f, 0.33f, 4.0f, -0.6f), Vector3(0.3f, 1.0e5f, -0.01f));
	const AABB box(Vector3(0.7f, -1.9f, 0.01f), Vector3(1.3f, 0.2f, 3.7f));
	Vector3 lo, hi;
	for (int i = 0; i < 3; i++) {
		// Both bounds start at the origin and take one product per column, rounding after each. In
		// x the first products are about 0.07 and 0.2, so lo becomes 0.37 and hi 0.5. Summing the
		// products first could round differently, above all beside the y origin of 1.0e5.
		lo[i] = hi[i] = t.origin[i];
		for (int j = 0; j < 3; j++) {
			const float e = ref::mul(t.basis.rows[i][j], box.position[j]);
			const float f = ref::mul(t.basis.rows[i][j], ref::add(box.position[j], box.size[j]));
			lo[i] = ref::add(lo[i], e < f ? e : f);
			hi[i] = ref::add(hi[i], e < f ? f : e);
		}
	}
	const AABB expected(lo, Vector3(ref::sub(hi.x, lo.x), ref::sub(hi.y, lo.y), ref::sub(hi.z, lo.z)));
	EXPECT_TRUE(same_bits(t.xform(box), expected));
}

TEST(StandInMathTransform3D, ProductAndAffineInverse) {
	const Transform3D a(kSample, Vector3(0.1f, -5.0f, 3.0f));
	const Transform3D b(kOther, Vector3(2.0f, 0.5f, -1.0f));
	const Transform3D ab = a * b;
	EXPECT_TRUE(same_bits(ab.basis, kSample * kOther));
	// The product applies b first, so b's origin is carried through a.
	EXPECT_TRUE(same_bits(ab.origin, a.xform(b.origin)));
	Transform3D in_place = a;
	// The new origin needs the old basis: updating the basis first would send b's origin through
	// the wrong one.
	in_place *= b;
	EXPECT_TRUE(same_bits(in_place.basis, ab.basis));
	EXPECT_TRUE(same_bits(in_place.origin, ab.origin));

	// Exact: scale by 2, 4, 8 and move; the inverse scales back and moves back.
	const Transform3D scaled(Basis(2, 0, 0, 0, 4, 0, 0, 0, 8), Vector3(1, -2, 4));
	const Transform3D inverse = scaled.affine_inverse();
	EXPECT_TRUE(same_bits(inverse.basis, Basis(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f)));
	// The origin is negated and scaled back: -(0.5 * 1), -(0.25 * -2) and -(0.125 * 4).
	EXPECT_TRUE(same_bits(inverse.origin, Vector3(-0.5f, 0.5f, -0.5f)));
	// The point goes to (7, 18, 60) and returns exactly, since these values need no rounding.
	EXPECT_TRUE(same_bits(inverse.xform(scaled.xform(Vector3(3, 5, 7))), Vector3(3, 5, 7)));

	const Transform3D round_trip = a * a.affine_inverse();
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(round_trip.origin[i], 0.0f, 1e-5f);
		for (int j = 0; j < 3; j++) {
			EXPECT_NEAR(round_trip.basis.rows[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
		}
	}
	// xform_inv takes the origin off and then applies the transpose, so the result is not (1, 2,
	// 3) for this basis. What must match is the basis-only round trip, with the origin cancelled.
	EXPECT_TRUE(same_bits(a.xform_inv(a.xform(Vector3(1, 2, 3))), kSample.xform_inv(kSample.xform(Vector3(1, 2, 3)))));
}

TEST(StandInMathTransform3D, FinitenessAndEquality) {
	Transform3D t(kSample, Vector3(1, 2, 3));
	EXPECT_TRUE(t.is_finite());
	EXPECT_TRUE(t == Transform3D(kSample, Vector3(1, 2, 3)));
	t.origin.z = kNaN;
	EXPECT_FALSE(t.is_finite());
	EXPECT_FALSE(t == t);
	// Restoring z leaves the infinity set next as the sole cause of failure, so the basis is
	// checked apart from the origin.
	t.origin.z = 3;
	t.basis.rows[1][1] = -std::numeric_limits<float>::infinity();
	EXPECT_FALSE(t.is_finite());
	EXPECT_TRUE(t != Transform3D(kSample, Vector3(1, 2, 3)));
}
