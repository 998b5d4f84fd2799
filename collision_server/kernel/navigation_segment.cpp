#include "navigation_segment.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace ostrel::kernel {

namespace {

bool segment_arguments_valid(const GridArguments &p_arguments, const NavigationGrid &p_grid, Float3 p_start, Float3 p_end) {
	const double cell_width = p_arguments.cell_width;
	if (!grid_size_in_limits(p_arguments.width, p_arguments.height) || !p_arguments.arrays_fit()) {
		return false;
	}
	if (!std::isfinite(cell_width) || cell_width < CELL_WIDTH_MINIMUM || cell_width > CELL_WIDTH_MAXIMUM) {
		return false;
	}
	if (!p_arguments.origin_is_finite() || !is_finite(p_start) || !is_finite(p_end)) {
		return false;
	}
	if (!p_grid.near_origin(p_start) || !p_grid.near_origin(p_end)) {
		return false;
	}
	return static_cast<double>(length(p_end - p_start)) / static_cast<double>(p_grid.half) <= SEGMENT_SAMPLE_LIMIT;
}

int64_t sign(int64_t p_value) {
	return (p_value > 0) - (p_value < 0);
}

// The crossing parameter of the first cell boundary along one axis, and the parameter distance
// between boundaries, in double with the cell width argument itself; infinite without a step.
struct AxisCrossings {
	double next = std::numeric_limits<double>::infinity();
	double delta = std::numeric_limits<double>::infinity();

	AxisCrossings(int64_t p_step, int64_t p_cell, double p_cell_width, float p_origin, float p_start, float p_travel) {
		if (p_step == 0) {
			return;
		}
		const double travel = static_cast<double>(p_travel);
		const int64_t boundary = p_step > 0 ? p_cell + 1 : p_cell;
		delta = std::fabs(p_cell_width / travel);
		next = (static_cast<double>(boundary) * p_cell_width + static_cast<double>(p_origin) - static_cast<double>(p_start)) / travel;
	}

	void advance() { next += delta; }
};

// Walks the cells the segment crosses, from the start cell (walk-free, not the end cell) to the
// end cell; false when one of them, or a side cell of a corner crossing, is not walk-free.
bool cell_walk_clear(const NavigationGrid &p_grid, double p_cell_width, Float3 p_start, Float3 p_end, GridCell p_from, GridCell p_to) {
	const int64_t step_column = sign(p_to.column - p_from.column);
	const int64_t step_row = sign(p_to.row - p_from.row);
	const int64_t cells = std::llabs(p_to.column - p_from.column) + std::llabs(p_to.row - p_from.row);
	if (cells > SEGMENT_CELL_WALK_LIMIT) {
		return false;
	}
	AxisCrossings x(step_column, p_from.column, p_cell_width, p_grid.origin_x, p_start.x, p_end.x - p_start.x);
	AxisCrossings z(step_row, p_from.row, p_cell_width, p_grid.origin_z, p_start.z, p_end.z - p_start.z);
	GridCell cell = p_from;
	for (int64_t taken = 0; taken <= cells; taken++) {
		if (z.next > x.next) {
			cell.column += step_column;
			x.advance();
		} else if (x.next > z.next) {
			cell.row += step_row;
			z.advance();
		} else {
			// A corner (or crossings that do not compare): both side cells must be walk-free.
			if (!p_grid.is_walk_free({ cell.column + step_column, cell.row }) || !p_grid.is_walk_free({ cell.column, cell.row + step_row })) {
				return false;
			}
			cell.column += step_column;
			cell.row += step_row;
			x.advance();
			z.advance();
		}
		if (!p_grid.is_walk_free(cell)) {
			return false;
		}
		if (cell == p_to) {
			return true;
		}
	}
	return false;
}

} // namespace

SegmentClearance navigation_segment_clear(const GridArguments &p_arguments, Float3 p_start, Float3 p_end) {
	const NavigationGrid grid = p_arguments.grid();
	if (!segment_arguments_valid(p_arguments, grid, p_start, p_end)) {
		return SegmentClearance::REFUSED;
	}
	const GridCell from = grid.cell_of(p_start);
	const GridCell to = grid.cell_of(p_end);
	if (grid.is_walk_free(from) && from != to && !cell_walk_clear(grid, p_arguments.cell_width, p_start, p_end, from, to)) {
		return SegmentClearance::BLOCKED;
	}
	return grid_line_clear(grid, p_start, p_end) ? SegmentClearance::CLEAR : SegmentClearance::BLOCKED;
}

} // namespace ostrel::kernel
