// Loading the face table: all or nothing.

#include "test_faces.hpp"

#include "kernel/face_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace ostrel::kernel;

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Loads p_faces as the reader would produce them.
bool load(FaceTable &p_table, const std::vector<CollisionFace> &p_faces) {
	// The reader always returns true, so a load refused through this helper is refused for the
	// values in the faces.
	return p_table.load(static_cast<int64_t>(p_faces.size()), [&](int64_t p_index, CollisionFace &r_face) {
		r_face = p_faces[static_cast<size_t>(p_index)];
		return true;
	});
}

std::vector<CollisionFace> three_floors() {
	// The materials 1, 2 and 3 differ so that a test can tell which face landed at which index.
	return { kernel_test::floor_face(0.0f, 1), kernel_test::floor_face(1.0f, 2), kernel_test::floor_face(2.0f, 3) };
}

TEST(kernel_face_table, loads_faces_in_order) {
	FaceTable table;
	ASSERT_TRUE(load(table, three_floors()));
	ASSERT_EQ(table.size(), 3);
	EXPECT_EQ(table[0].material, 1);
	EXPECT_EQ(table[2].material, 3);
	EXPECT_TRUE(table.contains(0));
	EXPECT_TRUE(table.contains(2));
	// With three faces the valid indices are 0 to 2; 3 is the first one past the end.
	EXPECT_FALSE(table.contains(3));
	EXPECT_FALSE(table.contains(-1));
}

TEST(kernel_face_table, empty_load_is_accepted) {
	FaceTable table;
	// Filling the table first shows that the empty load replaces the old faces.
	ASSERT_TRUE(load(table, three_floors()));
	EXPECT_TRUE(load(table, {}));
	EXPECT_TRUE(table.is_empty());
}

TEST(kernel_face_table, a_non_finite_value_refuses_the_whole_load) {
	const std::function<void(CollisionFace &)> spoilers[] = {
		[](CollisionFace &f) { f.a.x = NaN; },
		[](CollisionFace &f) { f.b.y = INF; },
		[](CollisionFace &f) { f.c.z = -INF; },
		[](CollisionFace &f) { f.normal.y = NaN; },
		[](CollisionFace &f) { f.minimum.x = NaN; },
		[](CollisionFace &f) { f.maximum.z = INF; },
		[](CollisionFace &f) { f.inside_edge.x = NaN; },
		[](CollisionFace &f) { f.inside_cross.y = -INF; },
		[](CollisionFace &f) { f.inside_det = std::numeric_limits<double>::infinity(); },
		[](CollisionFace &f) { f.inside_det = std::numeric_limits<double>::quiet_NaN(); },
	};
	for (size_t i = 0; i < std::size(spoilers); i++) {
		FaceTable table;
		// Without this good load, the emptiness checked below would not show that a refused load
		// also drops the faces held before.
		ASSERT_TRUE(load(table, three_floors()));
		std::vector<CollisionFace> faces = three_floors();
		// The middle face is spoiled, so a load that kept the valid face before it would leave the
		// table non-empty.
		spoilers[i](faces[1]);
		EXPECT_FALSE(load(table, faces)) << "spoiler " << i;
		EXPECT_TRUE(table.is_empty()) << "spoiler " << i;
	}
}

TEST(kernel_face_table, an_unreadable_face_refuses_the_whole_load) {
	FaceTable table;
	ASSERT_TRUE(load(table, three_floors()));
	int64_t reads = 0;
	EXPECT_FALSE(table.load(3, [&](int64_t p_index, CollisionFace &r_face) {
		reads++;
		// The face is filled in properly even at index 1, so the refusal rests on the return value
		// alone.
		r_face = kernel_test::floor_face();
		return p_index != 1;
	}));
	EXPECT_EQ(reads, 2); // stops at the refused face
	EXPECT_TRUE(table.is_empty());
}

TEST(kernel_face_table, loaded_faces_start_with_an_empty_edge_line_cache) {
	CollisionFace stale = kernel_test::floor_face();
	// The stale line holds non-zero values, so a load that reset only the two flags would fail the
	// loop below.
	stale.xz_edge_lines[1] = { 0.5f, -0.5f, 2.0f };
	stale.xz_edge_lines_computed = true;
	stale.xz_edge_lines_valid = true;
	FaceTable table;
	ASSERT_TRUE(load(table, { stale }));
	EXPECT_FALSE(table[0].xz_edge_lines_computed);
	EXPECT_FALSE(table[0].xz_edge_lines_valid);
	for (const XzEdgeLine &line : table[0].xz_edge_lines) {
		EXPECT_EQ(line.normal_x, 0.0f);
		EXPECT_EQ(line.normal_z, 0.0f);
		EXPECT_EQ(line.offset, 0.0f);
	}
}

} // namespace
