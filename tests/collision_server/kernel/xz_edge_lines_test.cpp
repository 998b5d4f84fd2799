// The XZ outline of a face: edge lines built once per record, the inside test with a margin, and
// the height of the face's plane.

#include "same_bits.hpp"
#include "xz_floor_faces.hpp"

#include "kernel/face_table.hpp"
#include "kernel/xz_edge_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ostrel::kernel;
using kernel_test::same_bits;
using kernel_test::xz_floor_face;

TEST(xz_edge_lines, lines_hold_the_signed_distance_from_each_edge) {
	CollisionFace face = xz_floor_face({ 0, 0, 0 }, { 4, 0, 0 }, { 0, 0, 3 });
	ASSERT_TRUE(segment_inside_face_xz(face, { 1, 0, 1 }, { 1, 0, 1 }, 0.0));
	EXPECT_TRUE(face.xz_edge_lines_computed);
	EXPECT_TRUE(face.xz_edge_lines_valid);
	// a->b along +X: the normal (-e.z, e.x) / L is +Z.
	EXPECT_TRUE(same_bits(face.xz_edge_lines[0].normal_x, -0.0f));
	EXPECT_TRUE(same_bits(face.xz_edge_lines[0].normal_z, 1.0f));
	EXPECT_TRUE(same_bits(face.xz_edge_lines[0].offset, 0.0f));
	// b->c from (4, 0) to (0, 3): L = 5, each value computed in double and rounded once.
	EXPECT_TRUE(same_bits(face.xz_edge_lines[1].normal_x, float(-3.0 / 5.0)));
	EXPECT_TRUE(same_bits(face.xz_edge_lines[1].normal_z, float(-4.0 / 5.0)));
	EXPECT_TRUE(same_bits(face.xz_edge_lines[1].offset, float((4.0 * 3.0 - 0.0 * -4.0) / 5.0)));
	EXPECT_TRUE(same_bits(xz_line_value(face.xz_edge_lines[1], { 0, 0, 0 }), 2.4f));
}

TEST(xz_edge_lines, the_margin_applies_to_both_points_and_all_three_lines) {
	CollisionFace face = xz_floor_face({ 0, 0, 0 }, { 10, 0, 0 }, { 0, 0, 10 });
	EXPECT_TRUE(segment_inside_face_xz(face, { 1, 5, 1 }, { 3, -5, 2 }, 1.0)); // heights do not count
	EXPECT_FALSE(segment_inside_face_xz(face, { 1, 0, 1 }, { 3, 0, 0.999f }, 1.0));
	EXPECT_FALSE(segment_inside_face_xz(face, { 0.999f, 0, 1 }, { 3, 0, 2 }, 1.0));
	EXPECT_FALSE(segment_inside_face_xz(face, { 4, 0, 4 }, { 5, 0, 5 }, 0.1)); // on the long edge
	EXPECT_TRUE(segment_inside_face_xz(face, { 0, 0, 0 }, { 0, 0, 0 }, 0.0)); // a vertex, margin 0
	EXPECT_FALSE(segment_inside_face_xz(face, { 0, 0, 0 }, { 0, 0, 0 }, 1e-9));
}

TEST(xz_edge_lines, a_clockwise_face_contains_no_point) {
	CollisionFace face = xz_floor_face({ 0, 0, 0 }, { 0, 0, 10 }, { 10, 0, 0 });
	EXPECT_FALSE(segment_inside_face_xz(face, { 1, 0, 1 }, { 1, 0, 1 }, 0.0));
	EXPECT_TRUE(face.xz_edge_lines_valid);
	EXPECT_TRUE(segment_inside_face_xz(face, { 1, 0, 1 }, { 1, 0, 1 }, -20.0)); // all three lines negative
}

TEST(xz_edge_lines, a_face_with_a_short_edge_stays_outside_until_it_is_loaded_again) {
	CollisionFace face = xz_floor_face({ 0, 0, 0 }, { 10, 0, 0 }, { 10, 5, 1e-7f });
	EXPECT_FALSE(segment_inside_face_xz(face, { 5, 0, 0 }, { 5, 0, 0 }, -100.0));
	EXPECT_TRUE(face.xz_edge_lines_computed);
	EXPECT_FALSE(face.xz_edge_lines_valid);
	EXPECT_FALSE(segment_inside_face_xz(face, { 5, 0, 0 }, { 5, 0, 0 }, -100.0));

	// Lines are built once: a changed record keeps its lines until the table is loaded again.
	CollisionFace kept = xz_floor_face({ 0, 0, 0 }, { 10, 0, 0 }, { 0, 0, 10 });
	ASSERT_TRUE(segment_inside_face_xz(kept, { 1, 0, 1 }, { 1, 0, 1 }, 0.0));
	kept.c = { 0, 0, 0.5f };
	EXPECT_TRUE(segment_inside_face_xz(kept, { 1, 0, 2 }, { 1, 0, 2 }, 0.0));
	FaceTable table;
	table.load(1, [&](int64_t, CollisionFace &r_face) {
		r_face = kept;
		return true;
	});
	EXPECT_FALSE(table[0].xz_edge_lines_computed);
	EXPECT_FALSE(segment_inside_face_xz(table.face_for_update(0), { 1, 0, 2 }, { 1, 0, 2 }, 0.0));
}

TEST(xz_edge_lines, face_height_is_the_plane_under_the_point_plus_the_offset) {
	// A ramp rising 1 in 2 along X.
	const CollisionFace ramp = xz_floor_face({ 0, 0, 0 }, { 4, 2, 0 }, { 0, 0, 4 });
	EXPECT_EQ(face_height_at(ramp, { 2, 100, 1 }, 0.5), face_plane_height(ramp, { 2, 100, 1 }) + 0.5);
	EXPECT_NEAR(face_height_at(ramp, { 2, 100, 1 }, 0.5), 1.5, 1e-6);
	const CollisionFace wall = kernel_test::xz_floor_face({ 0, 0, 0 }, { 0, 4, 0 }, { 0, 0, 4 });
	EXPECT_FALSE(std::isfinite(face_height_at(wall, { 1, 0, 1 }, 0.0)));
}

TEST(face_table, every_load_and_clear_changes_the_generation) {
	FaceTable table;
	const uint64_t initial = table.generation();
	table.load(0, [](int64_t, CollisionFace &) { return true; });
	const uint64_t loaded = table.generation();
	EXPECT_NE(loaded, initial);
	table.load(1, [](int64_t, CollisionFace &) { return false; }); // refused: cleared
	EXPECT_NE(table.generation(), loaded);
}

} // namespace
