// The candidate index's box queries on plain data: refusals, the early empty answer, cells, the
// single-cell view of the stored list, unions, the switch to a bucket walk for huge boxes, and the
// query cache.

#include "kernel/candidate_index.hpp"
#include "kernel/candidate_query.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <span>
#include <vector>

namespace {

using namespace ostrel::kernel;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

constexpr Float3 WIDE_MINIMUM{ -1000.0f, -100.0f, -1000.0f };
constexpr Float3 WIDE_MAXIMUM{ 1000.0f, 100.0f, 1000.0f };

// Cells (0, 0) with duplicates in the script's order, (1, 0), (-1, 0) and (0, 1), declared within
// the wide bounds.
CandidateIndex small_index() {
	CandidateIndex index;
	index.add_bucket(0, 0, { 5, 3, 5, -1, 99 });
	index.add_bucket(1, 0, { 3, 1 });
	index.add_bucket(-1, 0, { 7 });
	index.add_bucket(0, 1, { 2, 0 });
	index.configure(WIDE_MINIMUM, WIDE_MAXIMUM);
	return index;
}

std::vector<int64_t> list(const CandidateFaces &p_faces) {
	return std::vector<int64_t>(p_faces->begin(), p_faces->end());
}

class candidate_query : public testing::Test {
protected:
	CandidateFaces query(Float3 p_minimum, Float3 p_maximum, bool p_no_faces = false) {
		return query_candidate_faces(index, cache, p_no_faces, p_minimum, p_maximum);
	}

	CandidateIndex index = small_index();
	CandidateQueryCache cache;
};

TEST_F(candidate_query, refuses_an_unconfigured_index_and_bad_boxes) {
	EXPECT_FALSE(query_candidate_faces(CandidateIndex(), cache, false, { 0, 0, 0 }, { 1, 1, 1 }).has_value());
	const struct {
		const char *what;
		Float3 minimum;
		Float3 maximum;
	} cases[] = {
		{ "infinite minimum", { -INF, 0, 0 }, { 1, 1, 1 } },
		{ "NaN maximum", { 0, 0, 0 }, { 1, NaN, 1 } },
		{ "minimum above maximum on X", { 2, 0, 0 }, { 1, 1, 1 } },
		{ "minimum above maximum on Y, which is not bucketed", { 0, 2, 0 }, { 1, 1, 1 } },
		{ "minimum above maximum on Z", { 0, 0, 2 }, { 1, 1, 1 } },
		// The minimum lies inside the bounds, so the box passes the early miss and its cells are
		// computed: cell 1e12 / 8 is beyond the 32-bit range.
		{ "cell beyond the 32-bit range", { 0, 0, 0 }, { 1e12f, 1, 1 } },
		{ "cell below the 32-bit range", { -1e12f, 0, 0 }, { 1, 1, 1 } },
	};
	for (const auto &c : cases) {
		CandidateIndex wide;
		wide.add_bucket(0, 0, { 1 });
		wide.configure({ -INFINITY, -1, -INFINITY }, { INFINITY, 1, INFINITY });
		EXPECT_FALSE(query_candidate_faces(wide, cache, false, c.minimum, c.maximum).has_value()) << c.what;
	}
	EXPECT_EQ(cache.size(), 0u);
}

TEST_F(candidate_query, answers_empty_before_cells_when_there_are_no_faces_or_the_box_misses_the_bounds) {
	const struct {
		const char *what;
		Float3 minimum;
		Float3 maximum;
	} misses[] = {
		{ "above the bounds in Y", { 0, 101, 0 }, { 1, 102, 1 } },
		{ "below the bounds in Y", { 0, -102, 0 }, { 1, -101, 1 } },
		// Wholly beyond the bounds: empty, though its cells lie beyond the 32-bit range.
		{ "beyond the bounds in X", { 1e12f, 0, 0 }, { 2e12f, 1, 1 } },
		{ "beyond the bounds in Z", { 0, 0, -2e12f }, { 1, 1, -1e12f } },
	};
	for (const auto &c : misses) {
		const CandidateFaces faces = query(c.minimum, c.maximum);
		ASSERT_TRUE(faces.has_value()) << c.what;
		EXPECT_TRUE(faces->empty()) << c.what;
	}
	const CandidateFaces no_faces = query({ 0, 0, 0 }, { 1, 1, 1 }, true);
	ASSERT_TRUE(no_faces.has_value());
	EXPECT_TRUE(no_faces->empty());

	// A minimum above the declared maximum is accepted at load; every query then misses.
	CandidateIndex inverted;
	inverted.add_bucket(0, 0, { 1 });
	inverted.configure({ 10, 10, 10 }, { -10, -10, -10 });
	const CandidateFaces missed = query_candidate_faces(inverted, cache, false, { 0, 0, 0 }, { 1, 1, 1 });
	ASSERT_TRUE(missed.has_value());
	EXPECT_TRUE(missed->empty());
}

TEST_F(candidate_query, a_single_cell_answers_its_stored_list_itself) {
	const CandidateFaces faces = query({ 0.5f, 0, 0.5f }, { 7.5f, 1, 7.5f });
	ASSERT_TRUE(faces.has_value());
	EXPECT_THAT(list(faces), testing::ElementsAre(5, 3, 5, -1, 99));
	EXPECT_EQ(faces->data(), index.cell_faces(0, 0).data()); // no copy
	EXPECT_EQ(cache.size(), 0u);

	const CandidateFaces no_bucket = query({ 100, 0, 100 }, { 101, 1, 101 });
	ASSERT_TRUE(no_bucket.has_value());
	EXPECT_TRUE(no_bucket->empty());
}

TEST_F(candidate_query, several_cells_answer_their_union_sorted_and_unique) {
	EXPECT_THAT(list(query({ 0, 0, 0 }, { 9, 1, 1 })), testing::ElementsAre(-1, 1, 3, 5, 99));
	EXPECT_THAT(list(query({ -1, 0, 0 }, { 9, 1, 9 })), testing::ElementsAre(-1, 0, 1, 2, 3, 5, 7, 99));
}

TEST_F(candidate_query, cells_are_the_floor_of_a_coordinate_over_eight) {
	// 8.0 lies in cell 1, so a box from 0 to 8.0 covers cells 0 and 1.
	EXPECT_THAT(list(query({ 0, 0, 0 }, { 8.0f, 1, 0 })), testing::ElementsAre(-1, 1, 3, 5, 99));
	EXPECT_THAT(list(query({ 0, 0, 0 }, { 7.999f, 1, 0 })), testing::ElementsAre(5, 3, 5, -1, 99));
	// -0.5 lies in cell -1.
	EXPECT_THAT(list(query({ -0.5f, 0, 0 }, { -0.25f, 1, 0 })), testing::ElementsAre(7));
	EXPECT_THAT(list(query({ -0.5f, 0, 0 }, { 0.0f, 1, 0 })), testing::ElementsAre(-1, 3, 5, 7, 99));
	EXPECT_EQ(candidate_cell_of(-0.0f), 0.0);
	EXPECT_EQ(candidate_cell_of(-8.0f), -1.0);
	EXPECT_EQ(candidate_cell_of(-8.001f), -2.0);
}

// The union of every bucket inside the cell box, computed the obvious way.
std::vector<int64_t> brute_force_union(const std::vector<CandidateBucket> &p_buckets, const CellBox &p_cells) {
	std::set<int64_t> faces;
	for (const CandidateBucket &bucket : p_buckets) {
		if (p_cells.contains(bucket.x, bucket.z)) {
			faces.insert(bucket.faces.begin(), bucket.faces.end());
		}
	}
	return std::vector<int64_t>(faces.begin(), faces.end());
}

TEST(candidate_collect, visiting_cells_and_walking_buckets_give_the_same_set) {
	std::mt19937 random(104);
	std::uniform_int_distribution<int32_t> coordinate(-60, 60);
	std::vector<CandidateBucket> buckets;
	CandidateIndex index;
	for (int32_t x = -60; x <= 60; x += 1) {
		for (int32_t z = -60; z <= 60; z += 1) {
			if (random() % 3 != 0) {
				continue;
			}
			std::vector<int64_t> faces;
			for (uint32_t n = random() % 4; n > 0; n--) {
				faces.push_back(int64_t(random() % 5000) - 10);
			}
			buckets.push_back({ x, z, faces });
			index.add_bucket(x, z, std::move(faces));
		}
	}
	int visited = 0;
	int walked = 0;
	std::vector<int64_t> collected;
	for (int i = 0; i < 400; i++) {
		// Boxes from one cell to some 120 x 120 cells, many near the 4096-cell switch.
		const int32_t x0 = coordinate(random);
		const int32_t z0 = coordinate(random);
		const int32_t width = i % 2 ? int32_t(random() % 120) : int32_t(60 + random() % 8);
		const int32_t depth = i % 2 ? int32_t(random() % 120) : int32_t(60 + random() % 8);
		const CellBox cells{ x0, z0, x0 + width, z0 + depth };
		(cells.cell_count() <= CELL_VISIT_LIMIT ? visited : walked)++;
		collect_candidate_faces(index, cells, collected);
		EXPECT_EQ(collected, brute_force_union(buckets, cells)) << x0 << " " << z0 << " " << width << " " << depth;
	}
	EXPECT_GT(visited, 50);
	EXPECT_GT(walked, 50);
}

TEST(candidate_collect, a_box_at_the_edge_of_the_32_bit_range_ends) {
	CandidateIndex index;
	index.add_bucket(2147483647, -2147483648, { 4 });
	std::vector<int64_t> collected;
	collect_candidate_faces(index, { 2147483646, -2147483648, 2147483647, -2147483647 }, collected);
	EXPECT_THAT(collected, testing::ElementsAre(4));
	collect_candidate_faces(index, { -2147483648, -2147483648, 2147483647, 2147483647 }, collected);
	EXPECT_THAT(collected, testing::ElementsAre(4));
}

TEST_F(candidate_query, small_boxes_are_cached_and_answered_from_the_cache) {
	const CandidateFaces first = query({ 0, 0, 0 }, { 9, 1, 1 });
	EXPECT_EQ(cache.size(), 1u);
	const CandidateFaces again = query({ 1, 0, 0.5f }, { 15, 1, 7 }); // the same cells
	EXPECT_EQ(again->data(), first->data());
	EXPECT_EQ(cache.size(), 1u);

	// A box of 5 x 5 cells is answered but not cached.
	EXPECT_THAT(list(query({ -16, 0, -16 }, { 16, 1, 16 })), testing::ElementsAre(-1, 0, 1, 2, 3, 5, 7, 99));
	EXPECT_EQ(cache.size(), 1u);
	// A box of exactly 16 cells is cached.
	query({ -16, 0, -16 }, { 8, 1, 8 });
	EXPECT_EQ(cache.size(), 2u);
}

TEST_F(candidate_query, a_full_cache_is_emptied_before_the_next_new_box_and_answers_do_not_change) {
	// Boxes of two cells along X at 64 different Z rows fill the cache.
	const auto row_box = [](int p_row) { return std::pair{ Float3{ 0, 0, 8.0f * p_row }, Float3{ 8, 1, 8.0f * p_row } }; };
	std::vector<std::vector<int64_t>> answers;
	for (int row = 0; row < 64; row++) {
		const auto [minimum, maximum] = row_box(row);
		answers.push_back(list(query(minimum, maximum)));
	}
	EXPECT_EQ(cache.size(), 64u);
	EXPECT_THAT(answers[0], testing::ElementsAre(-1, 1, 3, 5, 99));
	EXPECT_THAT(answers[1], testing::ElementsAre(0, 2));

	const auto [minimum, maximum] = row_box(64);
	EXPECT_TRUE(query(minimum, maximum)->empty());
	EXPECT_EQ(cache.size(), 1u);
	for (int row = 0; row < 64; row++) {
		const auto [row_minimum, row_maximum] = row_box(row);
		EXPECT_EQ(list(query(row_minimum, row_maximum)), answers[size_t(row)]) << row;
	}
}

} // namespace
