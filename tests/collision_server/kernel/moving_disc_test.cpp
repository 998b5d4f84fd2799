// The moving-disc primitives: touching a point, crossing an edge, and the earliest contact with a
// point or an edge, each over its edge cases and against the reference, bit for bit.

#include "reference_discs.hpp"
#include "same_bits.hpp"

#include "kernel/moving_disc.hpp"
#include "kernel/planar_vector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace ostrel::kernel;
using kernel_test::same_bits;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The all-finite flag starts out set. The contact functions can clear it and do not set it again,
// so checks that must not affect each other each need a new sweep.
PlanarSweep sweep_of(PlanarVector p_origin, PlanarVector p_motion, double p_radius) {
	return { p_origin, p_motion, p_radius, true };
}

reference::Sweep reference_sweep(const PlanarSweep &p_sweep) {
	// The reference's flag is set here, not copied from p_sweep, so the two flags can only be
	// compared when p_sweep comes in with its own still set.
	return { { p_sweep.origin.x, p_sweep.origin.z }, { p_sweep.motion.x, p_sweep.motion.z }, p_sweep.radius, true };
}

reference::Planar reference_point(PlanarVector p_v) {
	return { p_v.x, p_v.z };
}

testing::AssertionResult same_contact(const DiscContact &p_actual, const reference::Contact &p_expected) {
	if (p_actual.hit != p_expected.hit) {
		return testing::AssertionFailure() << "hit is " << p_actual.hit << ", not " << p_expected.hit;
	}
	// The values are compared even when both sides report a miss, so a miss must also leave the
	// same t and normal as the reference. Comparing bits keeps -0.0 apart from 0.0.
	for (const testing::AssertionResult &part : { same_bits(p_actual.t, p_expected.t), same_bits(p_actual.normal.x, p_expected.n.x),
				 same_bits(p_actual.normal.z, p_expected.n.z) }) {
		if (!part) {
			return part;
		}
	}
	return testing::AssertionSuccess();
}

// The kernel's point contact and the reference's, with the flag each leaves.
testing::AssertionResult point_contact_agrees(PlanarSweep p_sweep, PlanarVector p_point, double p_contact_radius) {
	// The sweep is a by-value copy, so a flag cleared in here does not reach the caller's sweep.
	reference::Sweep expected_sweep = reference_sweep(p_sweep);
	const reference::Contact expected = reference::point_contact(expected_sweep, reference_point(p_point), p_contact_radius);
	const DiscContact actual = disc_contact_with_point(p_sweep, p_point, p_contact_radius);
	// The flag counts as part of the answer: a matching contact is not enough if only one side
	// noticed an overflow or a NaN.
	if (p_sweep.all_finite != expected_sweep.finite) {
		return testing::AssertionFailure() << "all-finite flag is " << p_sweep.all_finite;
	}
	return same_contact(actual, expected);
}

testing::AssertionResult edge_contact_agrees(PlanarSweep p_sweep, PlanarVector p_a, PlanarVector p_b) {
	reference::Sweep expected_sweep = reference_sweep(p_sweep);
	const reference::Contact expected = reference::edge_contact(expected_sweep, reference_point(p_a), reference_point(p_b));
	// The edge contact takes no radius of its own and works with the sweep's, unlike the point
	// contact above.
	const DiscContact actual = disc_contact_with_edge(p_sweep, p_a, p_b);
	if (p_sweep.all_finite != expected_sweep.finite) {
		return testing::AssertionFailure() << "all-finite flag is " << p_sweep.all_finite;
	}
	return same_contact(actual, expected);
}

struct PathCase {
	const char *what;
	PlanarVector origin, motion;
	double radius;
	PlanarVector a, b; // b: only for edges
	bool expected;
};

// Take the grazing row: with w = (-2, -1) from the point to the centre and d = (4, 0), a = d.d =
// 16, b = w.d = -8 and c = w.w - r² = 4, so q = b² - ac = 0 and the touch counts. The step's end
// is inclusive too: a centre moving from 0 to 1 brings its rim to x = 2 exactly at t = 1, while a
// motion of 0.999 falls short.
const PathCase POINT_PATHS[] = {
	{ "covering the point, moving toward it", { 0, 0 }, { 1, 0 }, 1.0, { 0.5f, 0 }, {}, true },
	{ "covering the point, moving away", { 0, 0 }, { -1, 0 }, 1.0, { 0.5f, 0 }, {}, false },
	{ "covering the point, moving sideways (b = 0)", { 0, 0 }, { 0, 1 }, 1.0, { 0.5f, 0 }, {}, false },
	{ "a motion shorter than 1e-4, the point inside", { 0, 0 }, { 0.00009f, 0 }, 1.0, { 0.5f, 0 }, {}, false },
	{ "a motion just longer than 1e-4, the point inside", { 0, 0 }, { 0.00011f, 0 }, 1.0, { 0.5f, 0 }, {}, true },
	{ "the rim grazing the point (q = 0)", { 0, 0 }, { 4, 0 }, 1.0, { 2, 1 }, {}, true },
	{ "the rim passing just beside the point", { 0, 0 }, { 4, 0 }, 1.0, { 2, 1.001f }, {}, false },
	{ "reaching the point exactly at t = 1", { 0, 0 }, { 1, 0 }, 1.0, { 2, 0 }, {}, true },
	{ "reaching the point just after the step", { 0, 0 }, { 0.999f, 0 }, 1.0, { 2, 0 }, {}, false },
	{ "the point behind the start", { 0, 0 }, { 1, 0 }, 1.0, { -2, 0 }, {}, false },
	{ "radius 0: the centre passes through the point", { 0, 0 }, { 2, 0 }, 0.0, { 1, 0 }, {}, true },
	{ "radius 0: the centre passes beside the point", { 0, 0 }, { 2, 0 }, 0.0, { 1, 0.001f }, {}, false },
	{ "a NaN origin", { NaN, 0 }, { 1, 0 }, 1.0, { 0.5f, 0 }, {}, false },
	{ "a NaN radius", { 0, 0 }, { 1, 0 }, double(NaN), { 0.5f, 0 }, {}, false },
};

TEST(moving_disc, path_touches_a_point_only_while_closing_in) {
	for (const PathCase &c : POINT_PATHS) {
		SCOPED_TRACE(c.what);
		const PlanarSweep sweep = sweep_of(c.origin, c.motion, c.radius);
		EXPECT_EQ(disc_path_touches_point(sweep, c.a), c.expected);
		// The reference is held to the same handwritten answers, which gives the random comparison
		// further down something firm to rest on.
		EXPECT_EQ(reference::touches(reference_sweep(sweep), reference_point(c.a)), c.expected);
	}
}

// The edge from (-2, 0) to (2, 0) unless a case names another.
constexpr PlanarVector WEST{ -2, 0 };
constexpr PlanarVector EAST{ 2, 0 };

const PathCase EDGE_PATHS[] = {
	{ "overlapping the line at t = 0, moving toward it", { 0, 0.5f }, { 0, -1 }, 1.0, WEST, EAST, true },
	{ "overlapping the line at t = 0, moving away", { 0, 0.5f }, { 0, 1 }, 1.0, WEST, EAST, false },
	{ "overlapping the line, sliding exactly parallel", { 0, 0.5f }, { 1, 0 }, 1.0, WEST, EAST, false },
	{ "sliding parallel onto the end point", { 0, 0.5f }, { 1.5f, 0 }, 1.0, WEST, EAST, true },
	{ "overlapping the line beyond the edge's end", { 3.5f, 0.5f }, { 0, -1 }, 1.0, WEST, EAST, false },
	{ "crossing the middle", { 0, 3 }, { 0, -4 }, 1.0, WEST, EAST, true },
	{ "crossing the middle from the right-hand side", { 0, -3 }, { 0, 4 }, 1.0, WEST, EAST, true },
	{ "the rim reaching the line exactly at t = 1", { 0, 3 }, { 0, -2 }, 1.0, WEST, EAST, true },
	{ "stopping short of the line", { 0, 3 }, { 0, -1.9f }, 1.0, WEST, EAST, false },
	{ "passing beside the edge", { 5, 3 }, { 0, -4 }, 1.0, WEST, EAST, false },
	{ "the rim grazing the end point, the line reached beyond the edge", { 3, 3 }, { 0, -4 }, 1.0, WEST, EAST, true },
	{ "a short edge, met at its end point", { 3, 0 }, { -2.5f, 0 }, 1.0, { 0, 0 }, { 0, 0.0000005f }, true },
	{ "radius 0: the centre's segment crossing the edge", { 0, 1 }, { 0, -2 }, 0.0, WEST, EAST, true },
	{ "radius 0: the centre's segment ending on the line", { 0, 1 }, { 0, -1 }, 0.0, WEST, EAST, true },
	{ "radius 0: the centre's segment ending before the line", { 0, 1 }, { 0, -0.99f }, 0.0, WEST, EAST, false },
	{ "a NaN origin", { NaN, 3 }, { 0, -4 }, 1.0, WEST, EAST, false },
};

TEST(moving_disc, path_crosses_an_edge_through_its_end_points_or_its_line) {
	for (const PathCase &c : EDGE_PATHS) {
		SCOPED_TRACE(c.what);
		const PlanarSweep sweep = sweep_of(c.origin, c.motion, c.radius);
		EXPECT_EQ(disc_path_crosses_edge(sweep, c.a, c.b), c.expected);
		EXPECT_EQ(reference::crosses(reference_sweep(sweep), reference_point(c.a), reference_point(c.b)), c.expected);
	}
}

// A row without a hit still states t = 0 and a zero normal, and the tests compare these as well,
// so a miss must return zeros and no half-computed values.
struct ContactCase {
	const char *what;
	PlanarVector origin, motion;
	double radius; // the contact radius for points, the sweep's radius for edges
	PlanarVector a, b; // b: only for edges
	bool hit;
	double t;
	PlanarVector normal;
	bool all_finite;
	// When false, the row's own t and normal are not compared, but the hit and the flag still are.
	bool by_hand = true; // false: t and the normal come from the reference alone
};

// Head-on, the rim of radius 1 reaches x = 3 when the centre is at 2, so t = 2 / 4 = 0.5 and the
// normal points back along -x. For the point at x = 6 the centre would have to reach 5, t = 1.25,
// which is after the step. The overflow rows work by size: 3e20 squared is 9e40, beyond a float,
// and 1e200 squared is beyond a double.
const ContactCase POINT_CONTACTS[] = {
	{ "overlapping, moving toward: t = 0, normal from the point to the centre", { 0, 0 }, { 1, 0 }, 1.0, { 0.5f, 0 }, {}, true, 0.0, { -1, 0 },
			true },
	{ "the point next to the centre: the reversed motion", { 0, 0 }, { 3, 4 }, 1.0, { 0.0003f, 0.0004f }, {}, true, 0.0, { -0.6f, -0.8f }, true },
	{ "the point exactly at the centre: not closing in (b = 0)", { 0, 0 }, { 3, 4 }, 1.0, { 0, 0 }, {}, false, 0.0, {}, true },
	// w.w = 2.5e-7, below 1e-6: the radial direction is not used; -normalise((1, 0)) is (-1, -0).
	{ "the point within 1e-3 of the centre: the reversed motion", { 0, 0 }, { 1, 0 }, 1.0, { 0.0005f, 0 }, {}, true, 0.0, { -1, -0.0f },
			true },
	{ "overlapping, moving away", { 0, 0 }, { -1, 0 }, 1.0, { 0.5f, 0 }, {}, false, 0.0, {}, true },
	{ "overlapping, moving sideways", { 0, 0 }, { 0, 1 }, 1.0, { 0.5f, 0 }, {}, false, 0.0, {}, true },
	{ "a motion shorter than 1e-4", { 0, 0 }, { 0.00009f, 0 }, 1.0, { 0.5f, 0 }, {}, false, 0.0, {}, true },
	{ "grazing (q = 0): t = -b / a", { 0, 0 }, { 4, 0 }, 1.0, { 2, 1 }, {}, true, 0.5, { 0, -1 }, true },
	{ "head-on", { 0, 0 }, { 4, 0 }, 1.0, { 3, 0 }, {}, true, 0.5, { -1, 0 }, true },
	{ "head-on, a negative contact radius counts by its square", { 0, 0 }, { 4, 0 }, -1.0, { 3, 0 }, {}, true, 0.5, { -1, 0 }, true },
	{ "reached after the step", { 0, 0 }, { 4, 0 }, 1.0, { 6, 0 }, {}, false, 0.0, {}, true },
	{ "a motion whose square overflows", { 0, 0 }, { 3e20f, 0 }, 1.0, { 3, 0 }, {}, false, 0.0, {}, false },
	{ "a contact radius whose square overflows", { 0, 0 }, { 4, 0 }, 1e200, { 3, 0 }, {}, false, 0.0, {}, false },
	{ "a NaN origin", { NaN, 0 }, { 4, 0 }, 1.0, { 3, 0 }, {}, false, 0.0, {}, false },
};

TEST(moving_disc, contact_with_a_point_is_the_earliest_moment_the_rim_reaches_it) {
	for (const ContactCase &c : POINT_CONTACTS) {
		SCOPED_TRACE(c.what);
		// The sweep's radius of 0.25 differs from every contact radius in the table, so using the
		// wrong one shows: head-on it would give t = 2.75 / 4 = 0.6875 instead of 0.5.
		PlanarSweep sweep = sweep_of(c.origin, c.motion, 0.25);
		const DiscContact contact = disc_contact_with_point(sweep, c.a, c.radius);
		EXPECT_EQ(contact.hit, c.hit);
		EXPECT_TRUE(same_bits(contact.t, c.t));
		// The sign of zero matters here: reversing the motion (1, 0) gives a z of -0.0, which an
		// ordinary equality check would not tell from 0.0.
		EXPECT_TRUE(same_bits(contact.normal.x, c.normal.x));
		EXPECT_TRUE(same_bits(contact.normal.z, c.normal.z));
		EXPECT_EQ(sweep.all_finite, c.all_finite);
		// This needs a new sweep, because the call above may have cleared the flag of the first
		// one.
		EXPECT_TRUE(point_contact_agrees(sweep_of(c.origin, c.motion, 0.25), c.a, c.radius));
	}
}

// One overflowing contact marks the sweep for good, even when later contacts on it are ordinary
// hits. A caller can therefore run a series of contacts and look at the flag once at the end.
TEST(moving_disc, a_cleared_all_finite_flag_stays_cleared) {
	PlanarSweep sweep = sweep_of({ 0, 0 }, { 3e20f, 0 }, 1.0);
	EXPECT_FALSE(disc_contact_with_point(sweep, { 3, 0 }, 1.0).hit);
	// Only the motion is replaced; the flag stays as the overflowing call left it.
	sweep.motion = { 4, 0 };
	EXPECT_TRUE(disc_contact_with_point(sweep, { 3, 0 }, 1.0).hit);
	EXPECT_TRUE(disc_contact_with_edge(sweep, { 3, -1 }, { 3, 1 }).hit);
	EXPECT_FALSE(sweep.all_finite);
}

// The line's normal on the left of (-2, 0) -> (2, 0) is (-0, 1): its sign of zero tells a line
// contact from an end point's radial normal (0, 1).
const ContactCase EDGE_CONTACTS[] = {
	{ "overlapping the line, moving toward it: t = 0, the line's normal", { 0, 0.5f }, { 0, -1 }, 1.0, WEST, EAST, true, 0.0, { -0.0f, 1 },
			true },
	{ "overlapping the line from the right-hand side", { 0, -0.5f }, { 0, 1 }, 1.0, WEST, EAST, true, 0.0, { 0.0f, -1 }, true },
	{ "overlapping the line, moving away", { 0, 0.5f }, { 0, 1 }, 1.0, WEST, EAST, false, 0.0, {}, true },
	{ "head-on into the middle", { 0, 3 }, { 0, -4 }, 1.0, WEST, EAST, true, 0.5, { -0.0f, 1 }, true },
	{ "the line reached before the nearer end point", { -1.5f, 3 }, { 0, -4 }, 1.0, WEST, EAST, true, 0.5, { -0.0f, 1 }, true },
	{ "an end point and the line at the same t: the end point", { -2, 2 }, { 0, -2 }, 1.0, WEST, EAST, true, 0.5, { 0, 1 }, true },
	{ "sliding parallel along the overlapped line: the end point ahead", { 4, 0.5f }, { -8, 0 }, 1.0, WEST, EAST, true, 0.0, {}, true, false },
	{ "a short edge: its end points only", { 0, 3 }, { 0, -4 }, 1.0, { 0, 0 }, { 0.0000005f, 0 }, true, 0.5, { 0, 1 }, true },
	{ "passing beside the edge", { 5, 3 }, { 0, -4 }, 1.0, WEST, EAST, false, 0.0, {}, true },
	{ "an edge whose length overflows drops the end point contacts", { 0, 3 }, { 0, -4 }, 1.0, { 0, 0 }, { 2e19f, 0 }, false, 0.0, {},
			false },
	// The end points clear the flag; the line contact is still answered, for the caller to drop.
	{ "a motion whose square overflows", { 0, 3 }, { 0, -3e20f }, 1.0, WEST, EAST, true, 0.0, {}, false, false },
};

// In the tie row the disc falls from z = 2 by 2, so its centre is at z = 1 at t = 0.5 for both the
// line and the end point (-2, 0); the positive zero in the normal shows that the end point won.
// Starting at (-1.5, 3) with a fall of 4, the line comes first: t = 0.5 against about 0.533 for
// the end point, which is half a unit off to the side.
TEST(moving_disc, contact_with_an_edge_prefers_an_end_point_on_equal_t) {
	for (const ContactCase &c : EDGE_CONTACTS) {
		SCOPED_TRACE(c.what);
		PlanarSweep sweep = sweep_of(c.origin, c.motion, c.radius);
		const DiscContact contact = disc_contact_with_edge(sweep, c.a, c.b);
		EXPECT_EQ(contact.hit, c.hit);
		// A hit alone does not make a contact usable: the row with the overflowing motion expects
		// a hit together with a cleared flag. An edge of length 2e19 also clears it, since its
		// square, 4e38, is beyond a float.
		EXPECT_EQ(sweep.all_finite, c.all_finite);
		if (c.by_hand) {
			EXPECT_TRUE(same_bits(contact.t, c.t));
			EXPECT_TRUE(same_bits(contact.normal.x, c.normal.x));
			EXPECT_TRUE(same_bits(contact.normal.z, c.normal.z));
		}
		EXPECT_TRUE(edge_contact_agrees(sweep_of(c.origin, c.motion, c.radius), c.a, c.b));
	}
}

TEST(moving_disc, contact_with_an_edge_takes_the_earlier_end_point) {
	// Sliding along the overlapped line from the east: B = (2, 0) is reached first.
	PlanarSweep sweep = sweep_of({ 4, 0.5f }, { -8, 0 }, 1.0);
	// By hand, the centre touches B at x = 2 + sqrt(0.75), about 2.866, so t is about 0.142. The
	// west end would be touched only at about 0.642, and the line itself gives no contact to a
	// disc moving parallel to it.
	const DiscContact from_b = disc_contact_with_point(sweep, EAST, 1.0);
	const DiscContact contact = disc_contact_with_edge(sweep, WEST, EAST);
	ASSERT_TRUE(from_b.hit);
	EXPECT_TRUE(same_bits(contact.t, from_b.t));
	EXPECT_TRUE(same_bits(contact.normal.x, from_b.normal.x));
	EXPECT_TRUE(same_bits(contact.normal.z, from_b.normal.z));
	EXPECT_LT(contact.t, disc_contact_with_point(sweep, WEST, 1.0).t);
}

TEST(moving_disc, reach_excludes_distant_edges_only) {
	// Here r + |d| = 2.5, so the distance to clear is 5. The edge at x = 4 is only 2 beyond the
	// path's end at x = 2 and is kept, though the disc never gets there: the reach may keep too
	// much, but must not exclude too much.
	const DiscReach reach(sweep_of({ 0, 0 }, { 2, 0 }, 0.5));
	EXPECT_TRUE(reach.excludes_edge({ 100, -1 }, { 100, 1 }));
	EXPECT_TRUE(reach.excludes_edge({ -1, -50 }, { 3, -50 }));
	EXPECT_FALSE(reach.excludes_edge({ 4, -1 }, { 4, 1 })); // within 2 (r + |d|) of the path
	EXPECT_FALSE(reach.excludes_edge({ 100, -1 }, { 100, NaN }));
	EXPECT_FALSE(reach.excludes_edge({ 2e17f, -1 }, { 2e17f, 1 })); // too far for the tests' squares
	// A radius that is NaN or negative, or a motion too large to square, turns exclusion off
	// altogether, even for an edge far behind the start. Such edges go on to the full tests, which
	// can clear the flag; skipping them would hide that.
	EXPECT_FALSE(DiscReach(sweep_of({ 0, 0 }, { 2, 0 }, double(NaN))).excludes_edge({ 100, -1 }, { 100, 1 }));
	EXPECT_FALSE(DiscReach(sweep_of({ 0, 0 }, { 2, 0 }, -0.5)).excludes_edge({ 100, -1 }, { 100, 1 }));
	EXPECT_FALSE(DiscReach(sweep_of({ 0, 0 }, { 3e38f, 0 }, 0.5)).excludes_edge({ -100, -1 }, { -100, 1 }));
	EXPECT_TRUE(reach.excludes_triangle({ 100, -1 }, { 100, 1 }, { 101, 0 }));
	// All three corners count: two far ones do not exclude the triangle while the third lies on
	// the path.
	EXPECT_FALSE(reach.excludes_triangle({ 100, -1 }, { 100, 1 }, { 1, 0 })); // one corner on the path
	EXPECT_FALSE(reach.excludes_triangle({ 100, -1 }, { 100, 1 }, { NaN, 0 }));
	EXPECT_TRUE(reach.excludes_rectangle({ 100, -1 }, { 101, 1 }));
	// The x values run from 100 down to -1, so the rectangle spans the path although its first
	// corner is far away.
	EXPECT_FALSE(reach.excludes_rectangle({ 100, -1 }, { -1, 1 })); // reaching over the path
}

// The edge meets nothing and leaves the flag as it was.
testing::AssertionResult meets_nothing(const PlanarSweep &p_sweep, PlanarVector p_a, PlanarVector p_b) {
	if (disc_path_crosses_edge(p_sweep, p_a, p_b)) {
		return testing::AssertionFailure() << "the path crosses the edge";
	}
	// The contact test may clear the flag, so it works on a copy. The copy must start with the
	// flag set, otherwise the check below would fail for any edge.
	PlanarSweep contact_sweep = p_sweep;
	if (disc_contact_with_edge(contact_sweep, p_a, p_b).hit || !contact_sweep.all_finite) {
		return testing::AssertionFailure() << "the disc touches the edge or clears the flag";
	}
	return testing::AssertionSuccess();
}

// Edges and triangles just beyond the reach, at every scale of coordinates, motions and edge
// lengths: the tests must find nothing there and keep the flag, as the cull assumes.
TEST(moving_disc, what_the_reach_excludes_meets_nothing) {
	// The fixed seed repeats the same scenes with a given standard library, but the distributions
	// may draw other values in another one. The counts at the end are therefore lower bounds and
	// not exact numbers.
	std::mt19937 random(1309);
	auto uniform = [&](float p_lo, float p_hi) { return std::uniform_real_distribution<float>(p_lo, p_hi)(random); };
	// Draws a power of two with both exponents included; the + 1 is what makes p_hi itself
	// reachable.
	auto scale = [&](int p_lo, int p_hi) { return std::ldexp(1.0f, p_lo + int(random() % uint32_t(p_hi - p_lo + 1))); };
	auto toward = [&](PlanarVector p_from, double p_length) {
		const double direction = uniform(0, 6.2831853f);
		return PlanarVector{ float(p_from.x + p_length * std::cos(direction)), float(p_from.z + p_length * std::sin(direction)) };
	};
	int excluded_edges = 0;
	int excluded_triangles = 0;
	for (int i = 0; i < 100000; i++) {
		// Coordinates go up to 2^56, about 7e16, which stays below the 2e17 that the reach refuses
		// to judge in the test above.
		const float size = scale(-8, 56);
		const PlanarVector origin{ uniform(-1, 1) * size, uniform(-1, 1) * size };
		const float extent = scale(-30, 20);
		const PlanarSweep sweep = sweep_of(origin, { uniform(-1, 1) * extent, uniform(-1, 1) * extent }, double(uniform(0, 1) * scale(-20, 20)));
		const DiscReach reach(sweep);
		// Corners whose nearest lies about one reach away from the start, in any direction.
		const double margin = 2.0 * (sweep.radius + extent) + 1e-5 * (std::fabs(origin.x) + std::fabs(origin.z) + extent);
		// Factors from 0.9 to 1.5 vary the distance around the limit. The margin's share of 1e-5
		// of the coordinates matters far out: near 2^56 neighbouring floats are about 4e9 apart,
		// so a small offset would be lost in rounding, while that share is about 7e11.
		const PlanarVector a = toward(origin, margin * double(uniform(0.9f, 1.5f)) + 2.0 * extent);
		// The other corners lie from about a thousandth of the margin to 65536 margins away from
		// a, so some edges are tiny and others are long enough to run back across the path.
		const PlanarVector b = toward(a, margin * double(scale(-10, 16)));
		const PlanarVector c = toward(a, margin * double(scale(-10, 16)));
		SCOPED_TRACE(testing::Message() << "case " << i);
		// Only excluded edges are checked. An edge that is kept without meeting anything costs
		// time but does not make an answer wrong.
		if (reach.excludes_edge(a, b)) {
			excluded_edges++;
			ASSERT_TRUE(meets_nothing(sweep, a, b));
		}
		if (reach.excludes_triangle(a, b, c)) {
			excluded_triangles++;
			ASSERT_TRUE(meets_nothing(sweep, a, b));
			ASSERT_TRUE(meets_nothing(sweep, b, c));
			ASSERT_TRUE(meets_nothing(sweep, c, a));
		}
	}
	// These minimums keep the test from passing emptily: if the reach excluded nothing, no
	// assertion in the loop would run.
	EXPECT_GT(excluded_edges, 10000);
	EXPECT_GT(excluded_triangles, 5000);
}

// Random sweeps, points and edges, in regimes that reach the rules' boundaries.
class RandomDiscs {
public:
	explicit RandomDiscs(uint32_t p_seed) :
			random(p_seed) {}

	float coordinate(float p_extent) { return std::uniform_real_distribution<float>(-p_extent, p_extent)(random); }
	PlanarVector point(float p_extent) { return { coordinate(p_extent), coordinate(p_extent) }; }
	// Rounds to multiples of 0.5, for example 1.3 to 2.6 to 3 to 1.5. Floats hold these exactly,
	// so ties and touches come out exact and not merely close.
	PlanarVector grid_point(float p_extent) { return { std::round(coordinate(p_extent) * 2) * 0.5f, std::round(coordinate(p_extent) * 2) * 0.5f }; }
	double radius() { return std::uniform_real_distribution<double>(0.0, 2.0)(random); }
	int regime() { return int(random() % 6); }

	// A sweep with a point and an edge chosen for the regime p_kind.
	void make(int p_kind, PlanarSweep &r_sweep, PlanarVector &r_point, PlanarVector &r_a, PlanarVector &r_b) {
		// Every regime starts from this plain random scene and replaces only the parts it needs;
		// regime 0 keeps it as it is.
		r_sweep = sweep_of(point(4), point(4), radius());
		r_point = point(4);
		r_a = point(4);
		r_b = point(4);
		switch (p_kind) {
			case 1: { // on a grid: exact ties, overlaps at t = 0, axis-aligned edges
				r_sweep = sweep_of(grid_point(4), grid_point(4), std::round(radius() * 4) * 0.25);
				r_point = grid_point(4);
				r_a = grid_point(4);
				r_b = grid_point(4);
			} break;
			case 2: { // the point and an edge end at about one radius from the path: q near 0
				// The range reaches past 0 and 1, so some touches would fall before the start or
				// after the end of the step.
				const double along = std::uniform_real_distribution<double>(-0.5, 1.5)(random);
				const double len = std::hypot(double(r_sweep.motion.x), double(r_sweep.motion.z));
				// Scaling the perpendicular (-z, x) of the motion by r / len gives an offset of
				// length r on either side. For a motion of (3, 4) and r = 1, len is 5 and the
				// offset is (-0.8, 0.6).
				const double side = (random() % 2 ? 1.0 : -1.0) * r_sweep.radius / len;
				r_point = { float(r_sweep.origin.x + along * r_sweep.motion.x - side * r_sweep.motion.z),
					float(r_sweep.origin.z + along * r_sweep.motion.z + side * r_sweep.motion.x) };
				r_a = r_point;
			} break;
			case 3: { // an edge nearly parallel to the motion, near the path
				// The angle runs from 1 radian down to 2^-27, in either direction. The smallest
				// ones are finer than a float's precision, so after narrowing the edge can be as
				// good as parallel.
				const double angle = std::ldexp(1.0, -int(random() % 28)) * (random() % 2 ? 1 : -1);
				const double c = std::cos(angle);
				const double s = std::sin(angle);
				// Despite its name this is a factor on the motion, so the edge is 0.1 to 4 times
				// as long as the motion.
				const double len = std::uniform_real_distribution<double>(0.1, 4.0)(random);
				r_b = { float(r_a.x + len * (c * r_sweep.motion.x - s * r_sweep.motion.z)),
					float(r_a.z + len * (s * r_sweep.motion.x + c * r_sweep.motion.z)) };
			} break;
			case 4: { // motions around the shortest length, edges around the shortest
				// Components of up to 4 shrink to at most about 1e-3 or, with the smallest factor,
				// about 1.2e-4, so lengths fall on both sides of the 1e-4 limit.
				r_sweep.motion = r_sweep.motion * std::ldexp(1.0f, -12 - int(random() % 4));
				// The point is drawn from a square slightly larger than the disc around its start,
				// so most cases begin with an overlap and some just outside it.
				r_point = r_sweep.origin + point(float(r_sweep.radius) + 0.01f);
				r_b = r_a + point(1e-6f);
			} break;
			case 5: { // huge values that overflow float squares
				// A float's square overflows from about 1.8e19, close to 2^64. Factors from 2^60
				// to 2^67 therefore give both values that still square and values that clear the
				// flag.
				r_sweep.motion = r_sweep.motion * std::ldexp(1.0f, 60 + int(random() % 8));
				r_b = r_b * std::ldexp(1.0f, 60 + int(random() % 8));
			} break;
			default:
				break;
		}
	}

private:
	std::mt19937 random;
};

TEST(moving_disc, random_discs_agree_with_the_reference) {
	RandomDiscs random(1306);
	int hits = 0;
	for (int i = 0; i < 30000; i++) {
		const int kind = random.regime();
		PlanarSweep sweep;
		PlanarVector point, a, b;
		random.make(kind, sweep, point, a, b);
		SCOPED_TRACE(testing::Message() << "case " << i << " of kind " << kind);
		const reference::Sweep expected = reference_sweep(sweep);
		ASSERT_EQ(disc_path_touches_point(sweep, point), reference::touches(expected, reference_point(point)));
		ASSERT_EQ(disc_path_crosses_edge(sweep, a, b), reference::crosses(expected, reference_point(a), reference_point(b)));
		// The contact radius is 0.25 larger than the sweep's, so a mix-up of the two would
		// disagree with the reference.
		ASSERT_TRUE(point_contact_agrees(sweep, point, sweep.radius + 0.25));
		// Both helpers take the sweep by value, so its flag is still set here whatever the point
		// contact did.
		ASSERT_TRUE(edge_contact_agrees(sweep, a, b));
		hits += disc_path_crosses_edge(sweep, a, b);
	}
	EXPECT_GT(hits, 1000); // the scenes reach the edges often enough to test the contacts
}

} // namespace
