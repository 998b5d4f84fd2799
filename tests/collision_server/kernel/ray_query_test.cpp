// Ray queries over chosen faces: the nearest one-sided hit, and whether there is any.

#include "random_scenes.hpp"
#include "reference_queries.hpp"
#include "same_bits.hpp"
#include "test_faces.hpp"

#include "kernel/face_queries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

using namespace ostrel::kernel;
using kernel_test::same_bits;

namespace {

// Both values go into the case table to show that a NaN or infinite end point gives a miss, not a
// hit with a meaningless position.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// 0 and 1: the same floor at y = 0; 2: a floor at y = 2; 3: the floor at y = 0 with a tall box.
const std::vector<CollisionFace> &floors() {
	// Built on first use and kept for the whole run, so the returned reference stays valid. The
	// position in this list is the number that a case uses in its indices and expected face, so
	// inserting a floor before the others would shift the cases.
	static const std::vector<CollisionFace> faces = { kernel_test::floor_face(0.0f, 7), kernel_test::floor_face(0.0f, 8),
		kernel_test::floor_face(2.0f, 9), kernel_test::floor_face_with_tall_box(10) };
	return faces;
}

// One query with its expected answer. On a miss, position and distance are not compared and merely
// fill the row. A hand-worked row such as the oblique one reads as follows: from y = 4 to y = -4
// the plane y = 0 is met halfway, at (0, 0, 2), and the distance is the root of 4 * 4 + 4 * 4 =
// 32, taken as a float and then widened.
struct RayCase {
	const char *what;
	Float3 start, end;
	std::vector<int64_t> indices;
	int64_t face; // -1: no hit
	Float3 position;
	double distance;
};

// Expected values by hand; where the crossing point is not a round number the position and
// distance come from the reference instead (distance < 0 marks those).
const RayCase RAY_CASES[] = {
	{ "front to behind hits at the crossing", { 0, 5, 0 }, { 0, -5, 0 }, { 0 }, 0, { 0, 0, 0 }, 5.0 },
	{ "oblique crossing", { -4, 4, 2 }, { 4, -4, 2 }, { 0 }, 0, { 0, 0, 2 }, double(std::sqrt(32.0f)) },
	{ "starting behind never hits", { 0, -5, 0 }, { 0, 5, 0 }, { 0 }, -1, {}, 0 },
	{ "behind to behind", { 0, -5, 0 }, { 0, -1, 0 }, { 0 }, -1, {}, 0 },
	{ "front to front", { 0, 5, 0 }, { 0, 1, 0 }, { 0 }, -1, {}, 0 },
	{ "starting on the plane hits at the start", { 0, 0, 0 }, { 0, -5, 0 }, { 0 }, 0, { 0, 0, 0 }, 0.0 },
	{ "starting on the plane and leaving to the front hits at the start", { 0, 0, 0 }, { 0, 5, 0 }, { 0 }, 0, { 0, 0, 0 }, 0.0 },
	{ "starting within the tolerance in front hits near the start", { 0, 0.000005f, 0 }, { 0, -5, 0 }, { 0 }, 0, {}, -1 },
	{ "starting within the tolerance behind crosses before the start", { 0, -0.000005f, 0 }, { 0, -5, 0 }, { 0 }, -1, {}, 0 },
	{ "ending within the tolerance behind hits near the end", { 0, 5, 0 }, { 0, -0.000005f, 0 }, { 0 }, 0, {}, -1 },
	{ "ending within the tolerance in front stops short of the crossing", { 0, 5, 0 }, { 0, 0.000005f, 0 }, { 0 }, -1, {}, 0 },
	// The same two with a box that reaches the segment: the crossing lies outside it.
	{ "starting within the tolerance behind, the box reaching it", { 0, -0.000005f, 0 }, { 0, -5, 0 }, { 3 }, -1, {}, 0 },
	{ "ending within the tolerance in front, the box reaching it", { 0, 5, 0 }, { 0, 0.000005f, 0 }, { 3 }, -1, {}, 0 },
	{ "lying in the plane", { -1, 0, 0 }, { 1, 0, 0 }, { 0 }, -1, {}, 0 },
	{ "lying within the tolerance of the plane", { -1, 0.000005f, 0 }, { 1, -0.000005f, 0 }, { 0 }, -1, {}, 0 },
	{ "start equals end in front", { 0, 5, 0 }, { 0, 5, 0 }, { 0 }, -1, {}, 0 },
	{ "start equals end on the plane", { 0, 0, 0 }, { 0, 0, 0 }, { 0 }, -1, {}, 0 },
	{ "nearly parallel to the plane", { -5, 0.000012f, 0 }, { 5, 0.000003f, 0 }, { 0 }, -1, {}, 0 },
	{ "crossing inside the box but outside the triangle", { 20, 5, 20 }, { 20, -5, 20 }, { 0 }, -1, {}, 0 },
	{ "crossing outside the box", { 50, 5, 0 }, { 50, -5, 0 }, { 0 }, -1, {}, 0 },
	{ "the nearer face wins whatever the order", { 0, 5, 0 }, { 0, -5, 0 }, { 0, 2 }, 2, { 0, 2, 0 }, 3.0 },
	{ "the nearer face wins when listed first", { 0, 5, 0 }, { 0, -5, 0 }, { 2, 0 }, 2, { 0, 2, 0 }, 3.0 },
	{ "a tie goes to the face listed first", { 0, 5, 0 }, { 0, -5, 0 }, { 1, 0 }, 1, { 0, 0, 0 }, 5.0 },
	{ "a tie goes to the face listed first again", { 0, 5, 0 }, { 0, -5, 0 }, { 0, 1 }, 0, { 0, 0, 0 }, 5.0 },
	{ "a repeated index changes nothing", { 0, 5, 0 }, { 0, -5, 0 }, { 1, 1, 0, 1 }, 1, { 0, 0, 0 }, 5.0 },
	{ "no indices", { 0, 5, 0 }, { 0, -5, 0 }, {}, -1, {}, 0 },
	{ "only indices outside the table", { 0, 5, 0 }, { 0, -5, 0 }, { -1, 4, 100, std::numeric_limits<int64_t>::min() }, -1, {}, 0 },
	{ "indices outside the table are skipped", { 0, 5, 0 }, { 0, -5, 0 }, { 4, -1, 0 }, 0, { 0, 0, 0 }, 5.0 },
	{ "a NaN start", { NaN, 5, 0 }, { 0, -5, 0 }, { 0 }, -1, {}, 0 },
	{ "a NaN end", { 0, 5, 0 }, { 0, -5, NaN }, { 0 }, -1, {}, 0 },
	{ "an infinite start", { INF, 5, 0 }, { 0, -5, 0 }, { 0 }, -1, {}, 0 },
	{ "an infinite end", { 0, 5, 0 }, { 0, -INF, 0 }, { 0 }, -1, {}, 0 },
	{ "infinite both ways", { 0, INF, 0 }, { 0, -INF, 0 }, { 0 }, -1, {}, 0 },
};

// Runs each row through both queries over one table of the four floors, so that a row with several
// indices also tests the choice between faces.
TEST(kernel_ray, edge_cases) {
	const FaceTable table = kernel_test::make_table(floors());
	for (const RayCase &c : RAY_CASES) {
		// Names the row in a failure message, since the checks below share the same source lines
		// for the whole table.
		SCOPED_TRACE(c.what);
		const FaceHit hit = cast_ray(table, c.start, c.end, std::span<const int64_t>(c.indices));
		// Checked before the miss rows leave the loop, so the yes-or-no query is held to the same
		// answer on hits and misses.
		EXPECT_EQ(ray_is_blocked(table, c.start, c.end, std::span<const int64_t>(c.indices)), c.face >= 0);
		// A wrong face ends the test here, because comparing the position and distance of a
		// different face would only add noise.
		ASSERT_EQ(hit.face, c.face);
		if (c.face < 0) {
			continue;
		}
		// The normal must come back with the bits stored in the face, neither normalised nor
		// recomputed.
		EXPECT_TRUE(same_bits(hit.normal, floors()[c.face].normal));
		// Zero is a real expected distance, as for a segment starting on the plane, so only a
		// negative value hands the row over to the reference.
		if (c.distance >= 0) {
			EXPECT_TRUE(same_bits(hit.position, c.position));
			EXPECT_TRUE(same_bits(hit.distance, c.distance));
		} else {
			const reference::Hit expected = reference::ray(floors(), c.start, c.end, c.indices);
			EXPECT_TRUE(same_bits(hit.position, expected.position));
			EXPECT_TRUE(same_bits(hit.distance, expected.distance));
			// A bound that does not depend on the reference: the rows that get here hit either
			// almost at the start or just under the floor after about 5 units.
			EXPECT_LT(hit.distance, 5.1);
		}
	}
}

TEST(kernel_ray, matches_the_reference_bit_for_bit) {
	// The fixed seed repeats the same scenes on each run with the same standard library, so the
	// scene and query numbers in a failure message are enough to find the case again.
	kernel_test::RandomScenes scenes(20261219);
	int hits = 0;
	// Ends at 300 * 60 = 18000, so the check after the loops asks for more than 900 hits.
	int queries = 0;
	for (int scene = 0; scene < 300; scene++) {
		scenes.next_scene(scene);
		// The table is made again for each scene because next_scene replaces the faces, and the
		// indices drawn below refer to the new list.
		const FaceTable table = kernel_test::make_table(scenes.faces);
		for (int q = 0; q < 60; q++, queries++) {
			// The points and the index list draw from the same generator as the scenes, so adding,
			// removing or reordering a draw changes the queries and scenes that follow.
			const Float3 start = scenes.point(5.0f);
			const Float3 end = scenes.point(5.0f);
			const std::vector<int64_t> indices = scenes.indices();
			const reference::Hit expected = reference::ray(scenes.faces, start, end, indices);
			const FaceHit hit = cast_ray(table, start, end, std::span<const int64_t>(indices));
			// The shuffled list decides which face wins a tie, so equal faces here also show that
			// both sides go through the indices in the same order.
			ASSERT_EQ(hit.face, expected.face) << "scene " << scene << " query " << q;
			ASSERT_EQ(ray_is_blocked(table, start, end, std::span<const int64_t>(indices)),
					reference::ray_blocked(scenes.faces, start, end, indices));
			if (expected.face >= 0) {
				hits++;
				ASSERT_TRUE(same_bits(hit.position, expected.position)) << "scene " << scene << " query " << q;
				ASSERT_TRUE(same_bits(hit.normal, expected.normal));
				ASSERT_TRUE(same_bits(hit.distance, expected.distance));
			}
		}
	}
	// The scenes must exercise hits, not only misses.
	EXPECT_GT(hits, queries / 20);
}

} // namespace
