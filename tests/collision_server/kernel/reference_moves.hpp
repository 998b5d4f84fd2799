#pragma once

// The grid moves of the path search, written plainly for the reference search and for the
// benchmark's graph: eight directions in the search's order, and whether a move is allowed.

#include <cstdint>

namespace kernel_test {

inline constexpr int REFERENCE_DIRECTIONS[8][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 } };

// A diagonal move needs the target and both orthogonal cells; an orthogonal move the target and
// one of the two cells beside it across the direction of travel.
template <typename Grid>
bool reference_move_allowed(const Grid &p_grid, int64_t p_x, int64_t p_y, int p_dx, int p_dy) {
	if (p_dx != 0 && p_dy != 0) {
		return p_grid.passable(p_x + p_dx, p_y + p_dy) && p_grid.passable(p_x + p_dx, p_y) && p_grid.passable(p_x, p_y + p_dy);
	}
	if (p_dx == 0) {
		return p_grid.passable(p_x, p_y + p_dy) && (p_grid.passable(p_x - 1, p_y + p_dy) || p_grid.passable(p_x + 1, p_y + p_dy));
	}
	return p_grid.passable(p_x + p_dx, p_y) && (p_grid.passable(p_x + p_dx, p_y - 1) || p_grid.passable(p_x + p_dx, p_y + 1));
}

} // namespace kernel_test
