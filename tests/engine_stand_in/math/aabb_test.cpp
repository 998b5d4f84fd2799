// AABB: corners, growth, merging, overlap and containment tests, and silence on boxes of
// negative size (the stand-in is a release-like build without the debug-only size checks).

#include "float_reference.hpp"

#include <godot_cpp/variant/aabb.hpp>
#include <stand_in/engine_log.hpp>

#include <gtest/gtest.h>

#include <limits>

using namespace godot;
namespace ref = float_reference;
using ref::same_bits;

namespace {

// Checks AABB results bit for bit against values rebuilt with the float_reference helpers, so an
// implementation that orders its operations differently is caught when it rounds differently. The
// yes-or-no queries are checked against literal cases instead. Tests that count engine messages
// rely on the fixture to start from an empty log, which lets them tell silent handling from a
// reported error.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class StandInMathAABB : public testing::Test {
protected:
	// Messages left by an earlier test would otherwise break the exact counts.
	void SetUp() override { stand_in::clear_engine_messages(); }
};

} // namespace

TEST_F(StandInMathAABB, EndpointsAddSizeByTheBitsOfTheIndex) {
	const AABB box(Vector3(0.1f, -2.0f, 3.3f), Vector3(1.7f, 0.25f, -0.9f));
	EXPECT_TRUE(same_bits(box.get_end(), Vector3(ref::add(0.1f, 1.7f), ref::add(-2.0f, 0.25f), ref::add(3.3f, -0.9f))));
	for (int k = 0; k < 8; k++) {
		SCOPED_TRACE(k);
		// Bit 2 of k picks the far x face, bit 1 the far y and bit 0 the far z: k = 5 (binary 101)
		// is end x, start y, end z.
		const Vector3 expected(
				(k & 4) ? ref::add(box.position.x, box.size.x) : box.position.x,
				(k & 2) ? ref::add(box.position.y, box.size.y) : box.position.y,
				(k & 1) ? ref::add(box.position.z, box.size.z) : box.position.z);
		EXPECT_TRUE(same_bits(box.get_endpoint(k), expected));
	}
	// Checked before the bad index, so the count of 1 below belongs to that call alone.
	EXPECT_EQ(stand_in::engine_message_count(), 0u);

	// An index outside 0..7 is an engine error and answers the zero vector.
	EXPECT_TRUE(same_bits(box.get_endpoint(8), Vector3()));
	EXPECT_EQ(stand_in::engine_message_count(), 1u);
}

TEST_F(StandInMathAABB, GrowMovesEveryFaceOutward) {
	const AABB box(Vector3(0.1f, -2.0f, 3.3f), Vector3(1.7f, 0.25f, 0.9f));
	const float amounts[] = { 2.0f, 0.3f, -0.1f, 0.0f };
	for (float by : amounts) {
		SCOPED_TRACE(by);
		const AABB grown = box.grow(by);
		// Both opposite faces move, so the size gains twice what the start loses: growing by 2
		// turns x from start 0.1 and size 1.7 into about -1.9 and 5.7. Doubling is exact, while
		// adding the amount in two steps could round twice.
		const float twice = ref::mul(2.0f, by);
		const AABB expected(
				Vector3(ref::sub(0.1f, by), ref::sub(-2.0f, by), ref::sub(3.3f, by)),
				Vector3(ref::add(1.7f, twice), ref::add(0.25f, twice), ref::add(0.9f, twice)));
		EXPECT_TRUE(same_bits(grown, expected));
		AABB in_place = box;
		in_place.grow_by(by);
		EXPECT_TRUE(same_bits(in_place, expected));
	}
}

TEST_F(StandInMathAABB, MergeTakesMinimumStartsAndMaximumEnds) {
	struct Case {
		AABB a, b;
	};
	const Case cases[] = {
		{ AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)), AABB(Vector3(0.5f, -1, 2), Vector3(1, 1, 1)) },
		{ AABB(Vector3(0.1f, 0.2f, 0.3f), Vector3(0.7f, 0.11f, 5.0f)), AABB(Vector3(-0.3f, 0.25f, 0.1f), Vector3(0.2f, 0.01f, 0.1f)) },
		// Negative sizes merge by the same formula, silently.
		{ AABB(Vector3(1, 1, 1), Vector3(-2, 0.5f, -0.25f)), AABB(Vector3(0, 0, 0), Vector3(0.5f, -3, 1)) },
	};
	for (const Case &c : cases) {
		Vector3 start, end;
		for (int i = 0; i < 3; i++) {
			// Starts and ends are compared as they stand, without normalising a negative size. In
			// the third case the x starts are 1 and 0 and the ends -1 and 0.5, so the merged box
			// runs from 0 to 0.5.
			const float end_a = ref::add(c.a.size[i], c.a.position[i]);
			const float end_b = ref::add(c.b.size[i], c.b.position[i]);
			start[i] = c.a.position[i] < c.b.position[i] ? c.a.position[i] : c.b.position[i];
			end[i] = end_a > end_b ? end_a : end_b;
		}
		const AABB expected(start, Vector3(ref::sub(end.x, start.x), ref::sub(end.y, start.y), ref::sub(end.z, start.z)));
		EXPECT_TRUE(same_bits(c.a.merge(c.b), expected));
		AABB in_place = c.a;
		in_place.merge_with(c.b);
		EXPECT_TRUE(same_bits(in_place, expected));
	}
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
}

TEST_F(StandInMathAABB, IntersectsIsStrictOnEveryAxis) {
	const AABB box(Vector3(0, 0, 0), Vector3(2, 2, 2));
	struct Case {
		AABB other;
		bool intersects;
	};
	// Boxes are apart when one starts at or beyond the other's end, so touching faces do not
	// count. The zero-size box at 1 passes because 1 < 2 and its end 1 > 0.
	const Case cases[] = {
		{ AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)), true },
		{ AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 1, 1)), true },   // inside
		{ AABB(Vector3(-1, -1, -1), Vector3(4, 4, 4)), true },         // around
		{ AABB(Vector3(2, 0, 0), Vector3(1, 1, 1)), false },           // touches the x face
		{ AABB(Vector3(-1, 0, 0), Vector3(1, 1, 1)), false },          // touches the other x face
		{ AABB(Vector3(0, 2, 0), Vector3(1, 1, 1)), false },
		{ AABB(Vector3(0, -1, 0), Vector3(1, 1, 1)), false },
		{ AABB(Vector3(0, 0, 2), Vector3(1, 1, 1)), false },
		{ AABB(Vector3(0, 0, -1), Vector3(1, 1, 1)), false },
		{ AABB(Vector3(1.999f, 1.999f, 1.999f), Vector3(1, 1, 1)), true },
		{ AABB(Vector3(1, 1, 1), Vector3(0, 0, 0)), true },           // a point inside
		// Negative size, silently: spanning 1..3 in x as a positive box would, but the formula
		// compares the start 3 with the box's end 2 and finds no overlap.
		{ AABB(Vector3(3, 1, 1), Vector3(-2, 1, 1)), false },
		{ AABB(Vector3(1.5f, 1, 1), Vector3(-1, 1, 1)), true },
		{ AABB(Vector3(kNaN, 1, 1), Vector3(1, 1, 1)), true },        // NaN fails no comparison
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.other.position.x << " " << c.other.position.y << " " << c.other.position.z);
		EXPECT_EQ(box.intersects(c.other), c.intersects);
	}
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
}

TEST_F(StandInMathAABB, EnclosesAndHasPointIncludeTheFaces) {
	const AABB box(Vector3(0, 0, 0), Vector3(2, 2, 2));
	EXPECT_TRUE(box.encloses(box));
	// This box ends at exactly 2 on each axis, such as 0.5 + 1.5 in x, so shared faces still count
	// as enclosed. The next one ends at about 2.1 in x and does not.
	EXPECT_TRUE(box.encloses(AABB(Vector3(0.5f, 0, 1), Vector3(1.5f, 2, 1))));
	EXPECT_FALSE(box.encloses(AABB(Vector3(0.5f, 0, 1), Vector3(1.6f, 2, 1))));
	EXPECT_FALSE(box.encloses(AABB(Vector3(-0.1f, 0, 0), Vector3(1, 1, 1))));

	EXPECT_TRUE(box.has_point(Vector3(0, 0, 0)));
	EXPECT_TRUE(box.has_point(Vector3(2, 2, 2)));
	EXPECT_TRUE(box.has_point(Vector3(1, 0.5f, 1.5f)));
	// Each of these points leaves the box on a single axis, so no other axis can hide a missing
	// comparison.
	EXPECT_FALSE(box.has_point(Vector3(2.0001f, 1, 1)));
	EXPECT_FALSE(box.has_point(Vector3(1, -0.0001f, 1)));
	EXPECT_FALSE(box.has_point(Vector3(1, 1, 2.5f)));
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
}

TEST_F(StandInMathAABB, FinitenessAndEquality) {
	EXPECT_TRUE(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)).is_finite());
	EXPECT_FALSE(AABB(Vector3(1, 2, 3), Vector3(4, kNaN, 6)).is_finite());
	EXPECT_FALSE(AABB(Vector3(std::numeric_limits<float>::infinity(), 2, 3), Vector3(4, 5, 6)).is_finite());
	EXPECT_TRUE(AABB() == AABB(Vector3(), Vector3()));
	// Only the last size component differs, so the comparison has to reach it.
	EXPECT_TRUE(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) != AABB(Vector3(1, 2, 3), Vector3(4, 5, 7)));
	// NaN equals nothing, so boxes built from the same values are still unequal.
	EXPECT_FALSE(AABB(Vector3(kNaN, 2, 3), Vector3()) == AABB(Vector3(kNaN, 2, 3), Vector3()));
}
