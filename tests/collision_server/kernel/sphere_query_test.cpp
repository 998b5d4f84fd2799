// Swept-sphere queries over chosen faces: interior and edge contacts.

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

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// 0 and 1: the same large floor at y = 0; 2 and 3: the same small floor triangle at y = 0 with
// corners (0, 0, 0), (0, 0, 4) and (4, 0, 0); 4 and 5: that triangle raised to y = 0.2, and for 4
// also moved to z = -0.3, so that their edges c->a lie nearer to BESIDE_EDGE_START than face 2's;
// 6: the large floor with a box from y = -1 to y = 1, so that the side rule alone decides for a
// sphere that ends just above radius.

const std::vector<CollisionFace> &floors() {
	static const std::vector<CollisionFace> faces = {
		kernel_test::floor_face(0.0f, 7),
		kernel_test::floor_face(0.0f, 8),
		kernel_test::make_face({ 0, 0, 0 }, { 0, 0, 4 }, { 4, 0, 0 }, 9),
		kernel_test::make_face({ 0, 0, 0 }, { 0, 0, 4 }, { 4, 0, 0 }, 10),
		kernel_test::make_face({ 0, 0.2f, -0.3f }, { 0, 0.2f, 3.7f }, { 4, 0.2f, -0.3f }, 11),
		kernel_test::make_face({ 0, 0.2f, 0 }, { 0, 0.2f, 4 }, { 4, 0.2f, 0 }, 12),
		kernel_test::floor_face_with_tall_box(13),
	};
	return faces;
}

Float3 unit(Float3 p_v) {
	const float len = std::sqrt((p_v.x * p_v.x + p_v.y * p_v.y) + p_v.z * p_v.z);
	return { p_v.x / len, p_v.y / len, p_v.z / len };
}

struct SphereCase {
	const char *what;
	Float3 start, end;
	double radius;
	std::vector<int64_t> indices;
	int64_t face; // -1: no contact
	bool by_hand; // false: position, normal, distance and final come from the reference
	Float3 position, normal;
	double distance;
	Float3 final_centre;
};

const Float3 UP{ 0, 1, 0 };
// Down onto the small triangle's edge c->a from beside it: the nearest edge point is (2, 0, 0).
const Float3 BESIDE_EDGE_START{ 2, 2, -0.5f };
const Float3 BESIDE_EDGE_END{ 2, 0.5f, -0.5f };
const Float3 EDGE_NORMAL = unit({ 0, 0.5f, -0.5f });
// Down beside the corner a = (0, 0, 0).
const Float3 BESIDE_CORNER_START{ -1, 2, -1 };
const Float3 BESIDE_CORNER_END{ -0.5f, 0.5f, -0.5f };
const Float3 CORNER_NORMAL = unit({ -0.5f, 0.5f, -0.5f });
// From above the small triangle, at the same distance sqrt(5) from its edges a->b (nearest point
// (0, 0, 1)) and c->a (nearest point (1, 0, 0)), to an end within radius 0.5 of (0, 0, 1) only.
const Float3 EDGE_TIE_START{ 1, 2, 1 };
const Float3 EDGE_TIE_END{ -0.3f, 0.3f, 1 };
const Float3 EDGE_TIE_NORMAL = unit({ -0.3f, 0.3f, 0 });

const SphereCase SPHERE_CASES[] = {
	{ "straight down onto the middle of a floor", { 1, 2, 2 }, { 1, 0.5f, 2 }, 1.0, { 0 }, 0, true, { 1, 0, 2 }, UP, 2.0, { 1, 1, 2 } },
	{ "onto an edge", BESIDE_EDGE_START, BESIDE_EDGE_END, 1.0, { 2 }, 2, true, { 2, 0, 0 }, EDGE_NORMAL, double(std::sqrt(4.25f)),
			{ 2, EDGE_NORMAL.y, EDGE_NORMAL.z } },
	{ "onto a corner", BESIDE_CORNER_START, BESIDE_CORNER_END, 1.0, { 2 }, 2, true, { 0, 0, 0 }, CORNER_NORMAL, double(std::sqrt(6.0f)),
			CORNER_NORMAL },
	{ "end more than radius plus the tolerance in front", { 1, 3, 2 }, { 1, 1.00002f, 2 }, 1.0, { 0 }, -1, true, {}, {}, 0, {} },
	{ "end exactly radius above the floor", { 1, 3, 2 }, { 1, 1, 2 }, 1.0, { 0 }, 0, true, { 1, 0, 2 }, UP, 3.0, { 1, 1, 2 } },
	{ "end just within radius above the floor", { 1, 3, 2 }, { 1, 0.999995f, 2 }, 1.0, { 0 }, 0, false, {}, {}, 0, {} },
	// Within the plane tolerance, but the swept box no longer reaches the flat face's box.
	{ "end just beyond radius above the floor", { 1, 3, 2 }, { 1, 1.000005f, 2 }, 1.0, { 0 }, -1, true, {}, {}, 0, {} },
	{ "end more than radius plus the tolerance in front, the box reaching it", { 1, 3, 2 }, { 1, 1.00002f, 2 }, 1.0, { 6 }, -1, true, {}, {},
			0, {} },
	{ "end within radius plus the tolerance in front, the box reaching it", { 1, 3, 2 }, { 1, 1.000005f, 2 }, 1.0, { 6 }, 6, false, {}, {},
			0, {} },
	// Start just behind the floor, end just under radius above it: the path to the end moved back by
	// radius runs parallel to the plane within the tolerance, so there is no crossing to test.
	{ "the shifted path parallel to the plane", { 1, -0.000012f, 2 }, { 1, 0.999992f, 2 }, 1.0, { 0 }, -1, true, {}, {}, 0, {} },
	{ "path meets the plane outside the face, away from its edges", { 20, 5, 20 }, { 20, 0.5f, 20 }, 1.0, { 0 }, -1, true, {}, {}, 0, {} },
	{ "edge farther than radius from the end", BESIDE_EDGE_START, { 2, 0.5f, -1.0f }, 1.0, { 2 }, -1, true, {}, {}, 0, {} },
	{ "two edges equally near the start: the earlier edge is taken", EDGE_TIE_START, EDGE_TIE_END, 0.5, { 2 }, 2, true, { 0, 0, 1 },
			EDGE_TIE_NORMAL, double(std::sqrt(5.0f)), { EDGE_TIE_NORMAL.x * 0.5f, EDGE_TIE_NORMAL.y * 0.5f, 1 } },
	// An edge contact needs the end centre strictly more than the tolerance in front of the plane.
	{ "end centre on the plane beside an edge", BESIDE_EDGE_START, { 2, 0, -0.5f }, 1.0, { 2 }, -1, true, {}, {}, 0, {} },
	{ "end centre within the tolerance in front beside an edge", BESIDE_EDGE_START, { 2, 0.000005f, -0.5f }, 1.0, { 2 }, -1, true, {}, {}, 0, {} },
	{ "end centre just beyond the tolerance in front beside an edge", BESIDE_EDGE_START, { 2, 0.00002f, -0.5f }, 1.0, { 2 }, 2, false, {}, {}, 0, {} },
	{ "starting and ending behind", { 1, -3, 2 }, { 1, -0.5f, 2 }, 1.0, { 0 }, -1, true, {}, {}, 0, {} },
	{ "moving away from the front", { 1, 0.5f, 2 }, { 1, 3, 2 }, 1.0, { 0 }, -1, true, {}, {}, 0, {} },
	{ "radius zero meets the plane like a ray", { 1, 2, 1 }, { 1, -1, 1 }, 0.0, { 0 }, 0, true, { 1, 0, 1 }, UP, 2.0, { 1, 0, 1 } },
	{ "an interior tie goes to the later face", { 1, 2, 2 }, { 1, 0.5f, 2 }, 1.0, { 0, 1 }, 1, true, { 1, 0, 2 }, UP, 2.0, { 1, 1, 2 } },
	{ "an interior tie goes to the later face again", { 1, 2, 2 }, { 1, 0.5f, 2 }, 1.0, { 1, 0 }, 0, true, { 1, 0, 2 }, UP, 2.0, { 1, 1, 2 } },
	{ "a repeated index takes an interior tie back", { 1, 2, 2 }, { 1, 0.5f, 2 }, 1.0, { 0, 1, 0 }, 0, true, { 1, 0, 2 }, UP, 2.0, { 1, 1, 2 } },
	{ "an edge tie stays with the earlier face", BESIDE_EDGE_START, BESIDE_EDGE_END, 1.0, { 3, 2 }, 3, true, { 2, 0, 0 }, EDGE_NORMAL,
			double(std::sqrt(4.25f)), { 2, EDGE_NORMAL.y, EDGE_NORMAL.z } },
	{ "a nearer interior contact replaces an edge contact", BESIDE_EDGE_START, BESIDE_EDGE_END, 1.0, { 2, 0 }, 0, true, { 2, 0, -0.5f }, UP,
			2.0, { 2, 1, -0.5f } },
	{ "a nearer edge contact replaces an interior one", BESIDE_EDGE_START, BESIDE_EDGE_END, 1.0, { 0, 5 }, 5, false, {}, {}, 0, {} },
	// Face 2's edge normal has dot 0.707 with its face normal, face 4's 0.832 and face 5's 0.514.
	{ "a nearer edge contact closer to its face normal does not replace an edge contact", BESIDE_EDGE_START, BESIDE_EDGE_END, 1.0, { 2, 4 },
			2, true, { 2, 0, 0 }, EDGE_NORMAL, double(std::sqrt(4.25f)), { 2, EDGE_NORMAL.y, EDGE_NORMAL.z } },
	{ "a nearer edge contact farther from its face normal replaces an edge contact", BESIDE_EDGE_START, BESIDE_EDGE_END, 1.0, { 2, 5 }, 5,
			false, {}, {}, 0, {} },
	{ "a farther edge contact does not replace an interior one", BESIDE_EDGE_START, BESIDE_EDGE_END, 1.0, { 0, 2 }, 0, true, { 2, 0, -0.5f },
			UP, 2.0, { 2, 1, -0.5f } },
	{ "no indices", { 1, 2, 2 }, { 1, 0.5f, 2 }, 1.0, {}, -1, true, {}, {}, 0, {} },
	{ "only indices outside the table", { 1, 2, 2 }, { 1, 0.5f, 2 }, 1.0, { -1, 7, std::numeric_limits<int64_t>::max() }, -1, true, {}, {}, 0, {} },
	// Input that would make non-finite contacts is refused.
	{ "a negative radius", { 1, 2, 2 }, { 1, 0.5f, 2 }, -1.0, { 0 }, -1, true, {}, {}, 0, {} },
	{ "a NaN radius", { 1, 2, 2 }, { 1, 0.5f, 2 }, std::numeric_limits<double>::quiet_NaN(), { 0 }, -1, true, {}, {}, 0, {} },
	{ "an infinite radius", { 1, 2, 2 }, { 1, 0.5f, 2 }, std::numeric_limits<double>::infinity(), { 0 }, -1, true, {}, {}, 0, {} },
	{ "a radius beyond float range", { 1, 2, 2 }, { 1, 0.5f, 2 }, 1e39, { 0 }, -1, true, {}, {}, 0, {} },
	{ "a NaN start", { NaN, 2, 2 }, { 1, 0.5f, 2 }, 1.0, { 0 }, -1, true, {}, {}, 0, {} },
	{ "an infinite end", { 1, 2, 2 }, { 1, -INF, 2 }, 1.0, { 0 }, -1, true, {}, {}, 0, {} },
};

TEST(kernel_sphere, edge_cases) {
	const FaceTable table = kernel_test::make_table(floors());
	for (const SphereCase &c : SPHERE_CASES) {
		SCOPED_TRACE(c.what);
		const SphereHit hit = sweep_sphere(table, c.start, c.end, c.radius, std::span<const int64_t>(c.indices));
		ASSERT_EQ(hit.face, c.face);
		if (c.face < 0) {
			continue;
		}
		if (c.by_hand) {
			EXPECT_TRUE(same_bits(hit.position, c.position));
			EXPECT_TRUE(same_bits(hit.normal, c.normal));
			EXPECT_TRUE(same_bits(hit.distance, c.distance));
			EXPECT_TRUE(same_bits(hit.final_centre, c.final_centre));
		}
		const reference::Hit expected = reference::sphere(floors(), c.start, c.end, c.radius, c.indices);
		ASSERT_EQ(expected.face, c.face);
		EXPECT_TRUE(same_bits(hit.position, expected.position));
		EXPECT_TRUE(same_bits(hit.normal, expected.normal));
		EXPECT_TRUE(same_bits(hit.distance, expected.distance));
		EXPECT_TRUE(same_bits(hit.final_centre, expected.final_centre));
	}
}

TEST(kernel_sphere, matches_the_reference_bit_for_bit) {
	kernel_test::RandomScenes scenes(19122026);
	int interior_contacts = 0;
	int edge_contacts = 0;
	int queries = 0;
	for (int scene = 0; scene < 300; scene++) {
		scenes.next_scene(scene);
		const FaceTable table = kernel_test::make_table(scenes.faces);
		for (int q = 0; q < 60; q++, queries++) {
			const Float3 start = scenes.point(5.0f);
			const Float3 end = scenes.point(5.0f);
			const double radius = scenes.radius();
			const std::vector<int64_t> indices = scenes.indices();
			const reference::Hit expected = reference::sphere(scenes.faces, start, end, radius, indices);
			const SphereHit hit = sweep_sphere(table, start, end, radius, std::span<const int64_t>(indices));
			ASSERT_EQ(hit.face, expected.face) << "scene " << scene << " query " << q;
			if (expected.face < 0) {
				continue;
			}
			(expected.edge ? edge_contacts : interior_contacts)++;
			ASSERT_TRUE(same_bits(hit.position, expected.position)) << "scene " << scene << " query " << q;
			ASSERT_TRUE(same_bits(hit.normal, expected.normal));
			ASSERT_TRUE(same_bits(hit.distance, expected.distance));
			ASSERT_TRUE(same_bits(hit.final_centre, expected.final_centre));
		}
	}
	// Both kinds of contact must be exercised.
	EXPECT_GT(interior_contacts, queries / 20);
	EXPECT_GT(edge_contacts, queries / 100);
}

} // namespace
