// Route smoothing on drawn grids: which cell centres become waypoints, the target rules, refusals.

#include "same_bits.hpp"
#include "text_grid.hpp"

#include "kernel/route_smoothing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using kernel_test::TextGrid;
using ostrel::kernel::Float3;
using ostrel::kernel::GridArguments;
using ostrel::kernel::GridCell;
using ostrel::kernel::SmoothedRoute;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The refusal and the number of points are asserted first, so the loop cannot index past the
// shorter list. Points are compared bit by bit: start and target must come back unchanged, and
// centres must follow the kernel's float arithmetic exactly.
void expect_points(const SmoothedRoute &p_route, const std::vector<Float3> &p_points, Float3 p_target) {
	ASSERT_FALSE(p_route.refused);
	ASSERT_EQ(p_route.points.size(), p_points.size());
	for (size_t i = 0; i < p_points.size(); i++) {
		EXPECT_TRUE(kernel_test::same_bits(p_route.points[i], p_points[i])) << "point " << i;
	}
	EXPECT_TRUE(kernel_test::same_bits(p_route.target, p_target));
}

SmoothedRoute smooth(const TextGrid &p_grid, const std::vector<GridCell> &p_cells, Float3 p_start, Float3 p_target) {
	// Under the default grid arguments the centre of column 2, row 1 is (2.5, 0, 1.5), so cells
	// are one unit wide and start at the origin.
	return ostrel::kernel::smooth_navigation_route(p_grid.arguments(), p_cells, p_start, p_target);
}

TEST(route_smoothing, two_and_three_cells) {
	const TextGrid row{ "..." };
	const Float3 start{ 0.5f, 0, 0.5f };
	const Float3 target{ 2.5f, 0, 0.5f };
	// With only a first and a last cell there is nothing between them to smooth: the list of
	// points is empty and only the target is set.
	expect_points(smooth(row, { { 0, 0 }, { 2, 0 } }, start, target), {}, target);
	expect_points(smooth(row, { { 0, 0 }, { 1, 0 }, { 2, 0 } }, start, target), { start, target, target }, target);
	const TextGrid taken{ "..o" };
	// A single interior cell is never kept as a waypoint. When the target is occupied, or a wall
	// cuts the line to it, the start is therefore the last waypoint and also becomes the target to
	// head for.
	expect_points(smooth(taken, { { 0, 0 }, { 1, 0 }, { 2, 0 } }, start, target), { start }, start);
	const TextGrid wall{ ".#." };
	expect_points(smooth(wall, { { 0, 0 }, { 1, 0 }, { 2, 0 } }, start, target), { start }, start);
}

TEST(route_smoothing, a_straight_route_keeps_start_and_target) {
	const TextGrid row{ "....." };
	const Float3 start{ 0.5f, 0, 0.5f };
	const Float3 target{ 4.5f, 0, 0.5f };
	// The three interior centres are all seen from the start, so none is kept, and a target that
	// can be reached straight is appended twice.
	expect_points(smooth(row, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } }, start, target), { start, target, target }, target);
}

TEST(route_smoothing, a_target_on_an_object_is_not_appended) {
	const TextGrid row{ "...o" };
	const Float3 start{ 0.5f, 0, 0.5f };
	// The last interior centre is appended, since the target cannot be reached straight; then the
	// target to head for becomes that centre.
	expect_points(smooth(row, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, start, { 3.5f, 0, 0.5f }), { start, { 2.5f, 0, 0.5f } }, { 2.5f, 0, 0.5f });
}

TEST(route_smoothing, a_route_bending_round_a_wall) {
	const TextGrid grid{
		"S..",
		"##.",
		"G..",
	};
	const Float3 start{ 0.5f, 0, 0.5f };
	const Float3 target{ 0.5f, 0, 2.5f };
	// Cells are given as column, then row, and rows run along Z. The line from the start to the
	// centre of (2, 1) enters wall cell (1, 1) at x = 1.5, z = 1.0 and leaves it at x = 2, z =
	// 1.25. The line from (2, 1) to the target runs through the same cell from (2, 1.75) to (1.5,
	// 2).
	const std::vector<GridCell> cells{ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 0, 2 } };
	// (2, 0) is seen straight from the start; (2, 1) is the first centre whose line crosses the
	// wall and becomes the anchor; (1, 2), the last interior cell, is kept because the target is
	// not seen from (2, 1).
	expect_points(smooth(grid, cells, start, target), { start, { 2.5f, 0, 1.5f }, { 1.5f, 0, 2.5f }, target, target }, target);
}

TEST(route_smoothing, centres_follow_the_origin_and_cell_width) {
	const TextGrid grid{ "....", "...." };
	const Float3 start{ -9.9f, 3.0f, 20.1f };
	// Seen from the origin, X is 7.6 / 2.5 = 3.04 cells and Z is 2.4 / 2.5 = 0.96, so this point
	// falls into column 3, row 0.
	const Float3 target{ -2.4f, 0, 22.4f };
	// Cell width 2.5 from (-10, 20), every cell free: the start's height lengthens the walk only.
	const SmoothedRoute route = ostrel::kernel::smooth_navigation_route(grid.arguments(2.5, -10.0f, 20.0f), std::vector<GridCell>{ { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 } }, start, target);
	expect_points(route, { start, target, target }, target);
	// Cell width 0.1 from (0.3, 0): the target's cell (3, 0) is a wall, so the target to head for
	// is the last waypoint.
	const TextGrid wall{ "...#", "...." };
	// The middle entry is the only interior cell, so no centre is kept and the start is the last
	// waypoint. Listing (3, 1) twice in a row is accepted.
	const SmoothedRoute narrow = ostrel::kernel::smooth_navigation_route(wall.arguments(0.1, 0.3f, 0.0f), std::vector<GridCell>{ { 0, 0 }, { 3, 1 }, { 3, 1 } }, { 0.35f, 0, 0.05f }, { 0.65f, 0, 0.05f });
	ASSERT_FALSE(narrow.refused);
	EXPECT_TRUE(kernel_test::same_bits(narrow.target, Float3{ 0.35f, 0, 0.05f }));
	// With two interior cells the last one, (3, 1), is kept; its centre is cw * x + half + origin in
	// float.
	const float x = 0.1f * 3.0f + 0.05f + 0.3f;
	const float z = 0.1f * 1.0f + 0.05f + 0.0f;
	const SmoothedRoute bent = ostrel::kernel::smooth_navigation_route(wall.arguments(0.1, 0.3f, 0.0f), std::vector<GridCell>{ { 0, 0 }, { 0, 0 }, { 3, 1 }, { 3, 1 } }, { 0.35f, 0, 0.05f }, { 0.65f, 0, 0.05f });
	ASSERT_FALSE(bent.refused);
	// Asserted before points[1] is read; the two points are the start and the kept centre.
	ASSERT_EQ(bent.points.size(), 2u);
	EXPECT_TRUE(kernel_test::same_bits(bent.points[1], Float3{ x, 0, z }));
}

TEST(route_smoothing, refusals) {
	const TextGrid grid{ "...", "..." };
	const std::vector<GridCell> cells{ { 0, 0 }, { 1, 0 }, { 2, 1 } };
	const Float3 start{ 0.5f, 0, 0.5f };
	const Float3 target{ 2.5f, 0, 1.5f };
	// The grid has 3 * 2 = 6 cells, so 5 is one short. The first row using it shortens terrain and
	// objects alike, so the two agree with each other and the refusal has to come from comparing
	// them with width times height.
	const std::vector<int32_t> short_terrain(5, 0);
	// Each row changes one thing in an otherwise accepted call, apart from the terrain row that
	// shortens both lists. The limits are met from the refused side here: 65537 for height and
	// cell count, and 100000 cells for distance and Y.
	const struct {
		const char *what;
		std::function<void(GridArguments &, std::vector<GridCell> &, Float3 &, Float3 &)> spoil;
	} cases[] = {
		{ "width 0", [](GridArguments &g, auto &, auto &, auto &) { g.width = 0; } },
		{ "height 65537", [](GridArguments &g, auto &, auto &, auto &) { g.height = 65537; } },
		{ "terrain one short", [&](GridArguments &g, auto &, auto &, auto &) { g.terrain = short_terrain; g.objects = short_terrain; } },
		{ "objects one short", [&](GridArguments &g, auto &, auto &, auto &) { g.objects = short_terrain; } },
		{ "one cell", [](GridArguments &, auto &c, auto &, auto &) { c.resize(1); } },
		{ "65537 cells", [](GridArguments &, auto &c, auto &, auto &) { c.assign(65537, GridCell{ 0, 0 }); } },
		{ "cell width below 0.0001 in float", [](GridArguments &g, auto &, auto &, auto &) { g.cell_width = 0.0000999; } },
		{ "cell width 1e7", [](GridArguments &g, auto &, auto &, auto &) { g.cell_width = 1e7; } },
		{ "cell width NaN", [](GridArguments &g, auto &, auto &, auto &) { g.cell_width = double(NaN); } },
		{ "cell width beyond float", [](GridArguments &g, auto &, auto &, auto &) { g.cell_width = 1e39; } },
		{ "origin NaN", [](GridArguments &g, auto &, auto &, auto &) { g.origin_x = NaN; } },
		{ "start NaN", [](GridArguments &, auto &, Float3 &s, auto &) { s.z = NaN; } },
		{ "target infinite", [](GridArguments &, auto &, auto &, Float3 &t) { t.y = std::numeric_limits<float>::infinity(); } },
		{ "start 100000 cells away in X", [](GridArguments &, auto &, Float3 &s, auto &) { s.x = 100000.5f; } },
		{ "target 100000 cells away in Z", [](GridArguments &, auto &, auto &, Float3 &t) { t.z = -100000.0f; } },
		{ "start with Y of 100000 cells", [](GridArguments &, auto &, Float3 &s, auto &) { s.y = 100000.0f; } },
		{ "target with Y of -100000 cells", [](GridArguments &, auto &, auto &, Float3 &t) { t.y = -100000.0f; } },
		{ "a cell with a negative x", [](GridArguments &, auto &c, auto &, auto &) { c[0].column = -1; } },
		{ "a cell past the last column", [](GridArguments &, auto &c, auto &, auto &) { c[2].column = 3; } },
		{ "a cell past the last row", [](GridArguments &, auto &c, auto &, auto &) { c[1].row = 2; } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Copied anew for each row, so one row's damage does not carry over and hide what the next
		// one tests.
		GridArguments arguments = grid.arguments();
		std::vector<GridCell> route = cells;
		Float3 s = start;
		Float3 t = target;
		c.spoil(arguments, route, s, t);
		EXPECT_TRUE(ostrel::kernel::smooth_navigation_route(arguments, route, s, t).refused);
	}
	// The accepted side of two limits: a Y of 99999 cells where 100000 is refused, and a cell
	// width of 0.0001 where 0.0000999 is refused. For the small width the points shrink along with
	// it, 0.00025 / 0.0001 = 2.5, so they stay in the same cells.
	EXPECT_FALSE(ostrel::kernel::smooth_navigation_route(grid.arguments(), cells, { 0.5f, 99999.0f, 0.5f }, target).refused);
	EXPECT_FALSE(ostrel::kernel::smooth_navigation_route(grid.arguments(0.0001), cells, { 0.00005f, 0, 0.00005f }, { 0.00025f, 0, 0.00015f }).refused);
}

} // namespace
