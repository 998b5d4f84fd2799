// Segment clearance, the half-cell sampling walk and the avoidance square on plain data.

#include "text_grid.hpp"

#include "kernel/avoidance_cells.hpp"
#include "kernel/navigation_grid.hpp"
#include "kernel/navigation_segment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using kernel_test::TextGrid;
using ostrel::kernel::Float3;
using ostrel::kernel::GridArguments;
using ostrel::kernel::SegmentClearance;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The centre of a cell of a grid with cell width 1 and origin (0, 0), at height 0.
Float3 centre(float p_column, float p_row) {
	return { p_column + 0.5f, 0.0f, p_row + 0.5f };
}

TEST(navigation_segment, clearance_on_drawn_grids) {
	const struct {
		const char *what;
		TextGrid grid;
		Float3 start, end;
		SegmentClearance expected;
	} cases[] = {
		{ "start and end in one free cell: samples only", { "..", ".." }, { 0.1f, 0, 0.1f }, { 0.9f, 0, 0.9f }, SegmentClearance::CLEAR },
		{ "a straight run over free cells", { "....." }, centre(0, 0), centre(4, 0), SegmentClearance::CLEAR },
		{ "an object on the way: the cell walk passes, a sample does not", { "..o.." }, centre(0, 0), centre(4, 0), SegmentClearance::BLOCKED },
		{ "terrain 2 on the way", { "..2.." }, centre(0, 0), centre(4, 0), SegmentClearance::BLOCKED },
		{ "a wall on the way", { "..#.." }, centre(0, 0), centre(4, 0), SegmentClearance::BLOCKED },
		{ "through a corner, both side cells free", { "..", ".." }, centre(0, 0), centre(1, 1), SegmentClearance::CLEAR },
		{ "through a corner, a side cell is a wall though the diagonal cell is free", { ".#", ".." }, centre(0, 0), centre(1, 1), SegmentClearance::BLOCKED },
		{ "through a corner, the other side cell is a wall", { "..", "#." }, centre(0, 0), centre(1, 1), SegmentClearance::BLOCKED },
		{ "through a corner, a side cell holds an object: the walk reads terrain only, no sample lands there", { ".o", ".." }, centre(0, 0), centre(1, 1), SegmentClearance::CLEAR },
		{ "past a corner, the cell crossed is a wall", { "..", "#." }, { 0.5f, 0, 0.5f }, { 1.5f, 0, 1.2f }, SegmentClearance::CLEAR },
		{ "a start cell with terrain 2 skips the walk and fails its first sample", { "2...." }, centre(0, 0), centre(4, 0), SegmentClearance::BLOCKED },
		{ "a start outside the grid fails its first sample", { "....." }, { -0.5f, 0, 0.5f }, centre(4, 0), SegmentClearance::BLOCKED },
		{ "an end outside the grid: the walk leaves the grid", { "....." }, centre(0, 0), { 5.5f, 0, 0.5f }, SegmentClearance::BLOCKED },
		{ "an end just outside, not sampled, but the walk leaves the grid", { "...." }, centre(0, 0), { 4.2f, 0, 0.5f }, SegmentClearance::BLOCKED },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(ostrel::kernel::navigation_segment_clear(c.grid.arguments(), c.start, c.end), c.expected);
	}
}

// The segment from (0.5, 0.5) to (1.5, 1.2) crosses cell (1, 0), not the corner: the walk goes
// right first, so the wall at (0, 1) is never entered, while (1, 0) must be walk-free.
TEST(navigation_segment, the_walk_enters_the_cells_the_segment_crosses) {
	const TextGrid right_wall{ ".#", ".." };
	EXPECT_EQ(ostrel::kernel::navigation_segment_clear(right_wall.arguments(), { 0.5f, 0, 0.5f }, { 1.5f, 0, 1.2f }), SegmentClearance::BLOCKED);
}

TEST(navigation_segment, a_walk_over_256_cells_is_blocked_without_sampling) {
	const TextGrid grid{ std::string(300, '.') };
	EXPECT_EQ(ostrel::kernel::navigation_segment_clear(grid.arguments(), centre(0, 0), centre(256, 0)), SegmentClearance::CLEAR);
	EXPECT_EQ(ostrel::kernel::navigation_segment_clear(grid.arguments(), centre(0, 0), centre(257, 0)), SegmentClearance::BLOCKED);
	// From a start cell that is not walk-free there is no cell walk, only the samples.
	const TextGrid two_at_start{ "2" + std::string(299, '.') };
	EXPECT_EQ(ostrel::kernel::navigation_segment_clear(two_at_start.arguments(), centre(0, 0), centre(257, 0)), SegmentClearance::BLOCKED);
}

TEST(navigation_segment, refuses_arguments_outside_its_checks) {
	const TextGrid grid{ "....", "....", "...." };
	const Float3 start = centre(0, 0);
	const Float3 end = centre(3, 2);
	const std::vector<int32_t> one_short(grid.terrain.begin(), grid.terrain.end() - 1);
	std::vector<int32_t> one_longer = grid.objects;
	one_longer.push_back(0);
	const struct {
		const char *what;
		std::function<void(GridArguments &, Float3 &, Float3 &)> spoil;
	} cases[] = {
		{ "width 0", [](GridArguments &g, Float3 &, Float3 &) { g.width = 0; } },
		{ "height -1", [](GridArguments &g, Float3 &, Float3 &) { g.height = -1; } },
		{ "width 65537", [](GridArguments &g, Float3 &, Float3 &) { g.width = 65537; } },
		{ "height 65537 with width 1", [](GridArguments &g, Float3 &, Float3 &) { g.width = 1; g.height = 65537; } },
		{ "terrain one entry short", [&](GridArguments &g, Float3 &, Float3 &) { g.terrain = one_short; g.objects = one_short; } },
		{ "objects one entry longer", [&](GridArguments &g, Float3 &, Float3 &) { g.objects = one_longer; } },
		{ "cell width 0.00005", [](GridArguments &g, Float3 &, Float3 &) { g.cell_width = 0.00005; } },
		{ "cell width 1000001", [](GridArguments &g, Float3 &, Float3 &) { g.cell_width = 1000001.0; } },
		{ "cell width NaN", [](GridArguments &g, Float3 &, Float3 &) { g.cell_width = double(NaN); } },
		{ "cell width infinite", [](GridArguments &g, Float3 &, Float3 &) { g.cell_width = double(INF); } },
		{ "origin NaN", [](GridArguments &g, Float3 &, Float3 &) { g.origin_z = NaN; } },
		{ "start infinite", [](GridArguments &, Float3 &s, Float3 &) { s.y = INF; } },
		{ "end NaN", [](GridArguments &, Float3 &, Float3 &e) { e.x = NaN; } },
		{ "start 100000 cells from the origin in X", [](GridArguments &, Float3 &s, Float3 &) { s.x = 100000.0f; } },
		{ "end 100000 cells from the origin in Z", [](GridArguments &, Float3 &, Float3 &e) { e.z = -100000.0f; } },
		{ "a segment longer than a million half cells", [](GridArguments &, Float3 &, Float3 &e) { e.y = 500001.0f; } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		GridArguments arguments = grid.arguments();
		Float3 s = start;
		Float3 e = end;
		c.spoil(arguments, s, e);
		EXPECT_EQ(ostrel::kernel::navigation_segment_clear(arguments, s, e), SegmentClearance::REFUSED);
	}
	// Y is not bounded by cells, only by the length; 99999 cells away is still near.
	EXPECT_EQ(ostrel::kernel::navigation_segment_clear(grid.arguments(), { 0.5f, 400000.0f, 0.5f }, { 0.5f, 400000.0f, 0.5f }), SegmentClearance::CLEAR);
	EXPECT_EQ(ostrel::kernel::navigation_segment_clear(grid.arguments(), { 0.5f, 0, 0.5f }, { 99999.0f, 0, 0.5f }), SegmentClearance::BLOCKED);
	// The cell width is tested on the double argument: 0.0001 itself is accepted.
	EXPECT_EQ(ostrel::kernel::navigation_segment_clear(grid.arguments(0.0001), { 0.00001f, 0, 0.00001f }, { 0.00002f, 0, 0.00002f }), SegmentClearance::CLEAR);
}

// Samples: from, then every half cell while the running distance does not pass the length.
TEST(grid_line_clear, samples_the_end_only_on_a_whole_number_of_half_cells) {
	const TextGrid grid{ "..o" };
	const ostrel::kernel::NavigationGrid cells = grid.arguments().grid();
	EXPECT_FALSE(ostrel::kernel::grid_line_clear(cells, { 0.5f, 0, 0.5f }, { 2.0f, 0, 0.5f })); // 3 half cells: 2.0 is sampled
	EXPECT_TRUE(ostrel::kernel::grid_line_clear(cells, { 0.6f, 0, 0.5f }, { 2.05f, 0, 0.5f })); // 1.45: the last sample is 1.6
	EXPECT_FALSE(ostrel::kernel::grid_line_clear(cells, { 0.6f, 0, 0.5f }, { 2.15f, 0, 0.5f })); // 1.55: 2.1 is sampled
	// A height difference lengthens the walk and brings the samples closer in X: 2.5 long, the
	// sixth sample lies at x 2.0 (in the object's cell).
	EXPECT_FALSE(ostrel::kernel::grid_line_clear(cells, { 0.5f, 0, 0.5f }, { 2.0f, 2.0f, 0.5f }));
	// A zero-length segment samples its point once.
	EXPECT_TRUE(ostrel::kernel::grid_line_clear(cells, { 1.5f, 0, 0.5f }, { 1.5f, 0, 0.5f }));
	EXPECT_FALSE(ostrel::kernel::grid_line_clear(cells, { 2.5f, 0, 0.5f }, { 2.5f, 0, 0.5f }));
	EXPECT_TRUE(ostrel::kernel::grid_cell_free(cells, { 1.99f, 7.0f, 0.5f }));
	EXPECT_FALSE(ostrel::kernel::grid_cell_free(cells, { 2.0f, 0, 0.5f }));
	EXPECT_FALSE(ostrel::kernel::grid_cell_free(cells, { -0.01f, 0, 0.5f }));
	EXPECT_FALSE(ostrel::kernel::grid_cell_free(cells, { 0.5f, 0, 1.0f }));
}

using Cells = std::vector<std::pair<int32_t, int32_t>>;

struct AvoidanceAnswer {
	bool answered = false;
	Cells cells;
};

AvoidanceAnswer avoidance(const ostrel::kernel::AvoidanceSquare &p_square) {
	AvoidanceAnswer answer;
	std::vector<int32_t> rows;
	answer.answered = ostrel::kernel::visit_avoidance_cells(p_square, rows, [&](int32_t p_column, int32_t p_row) { answer.cells.emplace_back(p_column, p_row); });
	return answer;
}

ostrel::kernel::AvoidanceSquare square(Float3 p_position, double p_extent, double p_step = 1.0, int64_t p_size = 10) {
	ostrel::kernel::AvoidanceSquare result;
	result.width = p_size;
	result.height = p_size;
	result.step = p_step;
	result.extent = p_extent;
	result.position = p_position;
	return result;
}

TEST(navigation_avoidance_cells, lists_columns_low_x_first_and_rows_high_z_first) {
	const AvoidanceAnswer around = avoidance(square({ 5, 0, 5 }, 1.0));
	ASSERT_TRUE(around.answered);
	EXPECT_EQ(around.cells, (Cells{ { 4, 6 }, { 4, 5 }, { 4, 4 }, { 5, 6 }, { 5, 5 }, { 5, 4 }, { 6, 6 }, { 6, 5 }, { 6, 4 } }));

	// Partly outside the grid: only the inside cells, still column by column.
	const AvoidanceAnswer corner = avoidance(square({ 0.5f, 0, 9.5f }, 1.0));
	ASSERT_TRUE(corner.answered);
	EXPECT_EQ(corner.cells, (Cells{ { 0, 9 }, { 0, 8 }, { 1, 9 }, { 1, 8 } }));

	// The grid's origin and step: cells of 2 units from (-4, -4).
	ostrel::kernel::AvoidanceSquare shifted = square({ 0, 0, 0 }, 1.0, 2.0);
	shifted.origin_x = -4.0f;
	shifted.origin_z = -4.0f;
	const AvoidanceAnswer coarse = avoidance(shifted);
	ASSERT_TRUE(coarse.answered);
	EXPECT_EQ(coarse.cells, (Cells{ { 1, 2 }, { 1, 1 }, { 2, 2 }, { 2, 1 } }));
}

TEST(navigation_avoidance_cells, refusals_and_edges) {
	const AvoidanceAnswer negative = avoidance(square({ 5, 0, 5 }, -1.0));
	EXPECT_TRUE(negative.answered);
	EXPECT_TRUE(negative.cells.empty());

	const AvoidanceAnswer outside = avoidance(square({ 50, 0, 50 }, 1.0));
	EXPECT_TRUE(outside.answered);
	EXPECT_TRUE(outside.cells.empty());

	for (const double step : { 0.0, -1.0, double(NaN), double(INF) }) {
		EXPECT_FALSE(avoidance(square({ 5, 0, 5 }, 1.0, step)).answered) << step;
	}
	EXPECT_FALSE(avoidance(square({ 5, 0, 5 }, double(NaN))).answered);
	EXPECT_FALSE(avoidance(square({ 5, 0, 5 }, double(INF))).answered);
	EXPECT_FALSE(avoidance(square({ 5, NaN, 5 }, 1.0)).answered);
	ostrel::kernel::AvoidanceSquare bad_origin = square({ 5, 0, 5 }, 1.0);
	bad_origin.origin_x = INF;
	EXPECT_FALSE(avoidance(bad_origin).answered);

	// A row number beyond 32 bits refuses even when no column is inside; so does a column.
	EXPECT_FALSE(avoidance(square({ 5, 0, -3e9f }, 1.0)).answered);
	EXPECT_FALSE(avoidance(square({ 3e9f, 0, 5 }, 1.0)).answered);
	// A huge extent narrows to infinite bounds: refused, not endless.
	EXPECT_FALSE(avoidance(square({ 5, 0, 5 }, 1e300)).answered);

	// Steps too small to move a float end the walk: one row and one column (1e8 - 4 rounds to
	// 1e8 and 1e8 + 4 rounds to 1e8 as well, and adding 1 does not move it).
	const AvoidanceAnswer stuck = avoidance(square({ 1e8f, 0, 1e8f }, 4.0, 1.0, 200000000));
	ASSERT_TRUE(stuck.answered);
	EXPECT_EQ(stuck.cells, (Cells{ { 100000000, 100000000 } }));
}

TEST(navigation_avoidance_cells, an_answer_beyond_the_cell_limit_is_refused) {
	// 4097 x 4097 cells is over 2^24; 4095 x 4095 is not.
	EXPECT_FALSE(avoidance(square({ 5000, 0, 5000 }, 2048.0, 1.0, 100000)).answered);
	const AvoidanceAnswer largest = avoidance(square({ 5000.5f, 0, 5000.5f }, 2047.0, 1.0, 100000));
	ASSERT_TRUE(largest.answered);
	EXPECT_EQ(largest.cells.size(), size_t(4095) * 4095);
}

} // namespace
