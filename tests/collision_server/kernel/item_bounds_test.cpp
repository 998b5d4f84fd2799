// World boxes of item entries on plain data: the widened local box, the eight placed corners, the
// overlap test, and the per-position records that are recomputed only when an entry moved.

#include "same_bits.hpp"

#include "kernel/item_bounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace ostrel::kernel;
using kernel_test::same_bits;

constexpr std::array<float, 9> IDENTITY{ 1, 0, 0, 0, 1, 0, 0, 0, 1 };

ItemPlacement placement(Float3 p_position, std::array<float, 6> p_bounds, std::array<float, 9> p_basis = IDENTITY) {
	return { p_position, p_basis, p_bounds };
}

EntryBoundsCache computed(const ItemPlacement &p_placement) {
	EntryBoundsCache record;
	compute_entry_bounds(p_placement, record);
	return record;
}

TEST(item_bounds, a_small_item_gets_the_generous_box_around_its_origin) {
	const EntryBoundsCache record = computed(placement({ 10, 0, 10 }, { 0, 0, 0, 0.5f, 0.5f, 0.5f }));
	EXPECT_TRUE(record.valid);
	EXPECT_TRUE(same_bits(record.world_minimum, { 8, 0, 8 }));
	EXPECT_TRUE(same_bits(record.world_maximum, { 12, 2, 12 }));
}

TEST(item_bounds, large_bounds_double_on_x_and_z_as_measured_from_the_origin) {
	const WidenedBox box = widened_local_box({ -3, -1, 1, 5, 4, 2 });
	EXPECT_TRUE(same_bits(box.position, { -6, -1, -2 }));
	EXPECT_TRUE(same_bits(box.size, { 4 - -6, 3 - -1, 6 - -2 }));
}

TEST(item_bounds, corners_follow_the_engine_endpoint_order) {
	const WidenedBox box{ { 1, 2, 3 }, { 10, 20, 30 } };
	const Float3 expected[8] = { { 1, 2, 3 }, { 1, 2, 33 }, { 1, 22, 3 }, { 1, 22, 33 }, { 11, 2, 3 }, { 11, 2, 33 }, { 11, 22, 3 }, { 11, 22, 33 } };
	for (int k = 0; k < 8; k++) {
		EXPECT_TRUE(same_bits(box_corner(box, k), expected[k])) << k;
	}
}

// The world box computed independently: the eight corners in double-free single precision, each
// component a row of the basis dotted with the corner, then the position added.
void reference_world_box(const ItemPlacement &p_placement, Float3 &r_minimum, Float3 &r_maximum) {
	const auto &b = p_placement.local_bounds;
	const float lo[3] = { std::min(2.0f * b[0], -2.0f), std::min(b[1], 0.0f), std::min(2.0f * b[2], -2.0f) };
	const float hi[3] = { std::max(2.0f * (b[0] + b[3]), 2.0f), std::max(b[1] + b[4], 2.0f), std::max(2.0f * (b[2] + b[5]), 2.0f) };
	const float size[3] = { hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2] };
	const float p[3] = { p_placement.position.x, p_placement.position.y, p_placement.position.z };
	float minimum[3] = { INFINITY, INFINITY, INFINITY };
	float maximum[3] = { -INFINITY, -INFINITY, -INFINITY };
	for (int k = 0; k < 8; k++) {
		const float c[3] = { (k & 4) ? lo[0] + size[0] : lo[0], (k & 2) ? lo[1] + size[1] : lo[1], (k & 1) ? lo[2] + size[2] : lo[2] };
		for (int axis = 0; axis < 3; axis++) {
			const float *row = &p_placement.basis[size_t(axis) * 3];
			const float rotated = (row[0] * c[0] + row[1] * c[1]) + row[2] * c[2];
			const float world = p[axis] + rotated;
			minimum[axis] = std::min(minimum[axis], world);
			maximum[axis] = std::max(maximum[axis], world);
		}
	}
	r_minimum = { minimum[0], minimum[1], minimum[2] };
	r_maximum = { maximum[0], maximum[1], maximum[2] };
}

TEST(item_bounds, rotated_items_match_an_independent_reference_bit_for_bit) {
	std::mt19937 random(105);
	std::uniform_real_distribution<float> value(-20.0f, 20.0f);
	std::uniform_real_distribution<float> extent(0.0f, 6.0f);
	std::uniform_real_distribution<double> angle(-3.2, 3.2);
	for (int i = 0; i < 2000; i++) {
		const double a = angle(random);
		const float c = float(std::cos(a));
		const float s = float(std::sin(a));
		const std::array<float, 9> yaw{ c, 0, s, 0, 1, 0, -s, 0, c };
		std::array<float, 9> skew;
		for (float &m : skew) {
			m = value(random) / 10.0f;
		}
		const ItemPlacement item = placement({ value(random), value(random), value(random) },
				{ value(random) / 4, value(random) / 4, value(random) / 4, extent(random), extent(random), extent(random) }, i % 2 ? yaw : skew);
		Float3 minimum;
		Float3 maximum;
		reference_world_box(item, minimum, maximum);
		const EntryBoundsCache record = computed(item);
		ASSERT_TRUE(same_bits(record.world_minimum, minimum)) << i;
		ASSERT_TRUE(same_bits(record.world_maximum, maximum)) << i;
	}
}

TEST(item_bounds, overlap_uses_six_strict_comparisons) {
	const EntryBoundsCache record = computed(placement({ 10, 0, 10 }, { 0, 0, 0, 0.5f, 0.5f, 0.5f }));
	EXPECT_TRUE(world_box_overlaps(record, { 12, 2, 12 }, { 13, 3, 13 })); // touching corners
	EXPECT_TRUE(world_box_overlaps(record, { 0, -5, 0 }, { 8, 0, 8 }));
	EXPECT_FALSE(world_box_overlaps(record, { 12.001f, 0, 10 }, { 13, 1, 11 }));
	EXPECT_FALSE(world_box_overlaps(record, { 9, 2.001f, 9 }, { 10, 3, 10 }));
	EXPECT_FALSE(world_box_overlaps(record, { 9, 0, 0 }, { 10, 1, 7.999f }));
	const float nan = std::numeric_limits<float>::quiet_NaN();
	EXPECT_TRUE(world_box_overlaps(record, { nan, nan, nan }, { nan, nan, nan }));
	// The query box is not validated: one given inside out overlaps when no comparison separates.
	EXPECT_TRUE(world_box_overlaps(record, { 11, 1, 11 }, { 9, 0.5f, 9 }));
}

TEST(entry_bounds_list, recomputes_a_record_only_when_its_placement_changed) {
	EntryBoundsList list;
	list.resize(3);
	const ItemPlacement items[3] = { placement({ 0, 0, 0 }, { 0, 0, 0, 1, 1, 1 }), placement({ 5, 0, 0 }, { 0, 0, 0, 1, 1, 1 }),
		placement({ 9, 0, 0 }, { 0, 0, 0, 1, 1, 1 }) };
	for (size_t j = 0; j < 3; j++) {
		list.bounds_of(j, items[j]);
	}
	EXPECT_EQ(list.recomputed_count(), 3u);
	for (size_t j = 0; j < 3; j++) {
		list.bounds_of(j, items[j]);
	}
	EXPECT_EQ(list.recomputed_count(), 3u);

	// One component of each of position, basis and bounds; -0.0 equals 0.0 and does not recompute.
	ItemPlacement moved = items[1];
	moved.position.z = 0.25f;
	EXPECT_TRUE(same_bits(list.bounds_of(1, moved).world_maximum.z, 2.25f));
	EXPECT_EQ(list.recomputed_count(), 4u);
	moved.basis[5] = 0.5f;
	list.bounds_of(1, moved);
	moved.local_bounds[4] = 3.0f;
	list.bounds_of(1, moved);
	EXPECT_EQ(list.recomputed_count(), 6u);
	moved.position.y = -0.0f;
	list.bounds_of(1, moved);
	EXPECT_EQ(list.recomputed_count(), 6u);

	// A forgotten record is recomputed even for the same placement.
	list.forget(0);
	list.bounds_of(0, items[0]);
	EXPECT_EQ(list.recomputed_count(), 7u);
}

TEST(entry_bounds_list, shrinking_drops_records_and_growing_adds_new_ones) {
	EntryBoundsList list;
	list.resize(2);
	const ItemPlacement item = placement({ 0, 0, 0 }, { 0, 0, 0, 1, 1, 1 });
	list.bounds_of(0, item);
	list.bounds_of(1, item);
	list.resize(1);
	list.resize(2);
	EXPECT_EQ(list.size(), 2u);
	list.bounds_of(0, item);
	EXPECT_EQ(list.recomputed_count(), 2u); // kept
	list.bounds_of(1, item);
	EXPECT_EQ(list.recomputed_count(), 3u); // new, not cached

	// A new record is all zero except the identity basis, and not valid: even a zero placement
	// with the identity basis is computed.
	EntryBoundsList fresh;
	fresh.resize(1);
	fresh.bounds_of(0, placement({ 0, 0, 0 }, { 0, 0, 0, 0, 0, 0 }));
	EXPECT_EQ(fresh.recomputed_count(), 1u);
	EXPECT_EQ(EntryBoundsCache().basis, IDENTITY);
}

} // namespace
