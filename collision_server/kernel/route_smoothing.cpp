#include "route_smoothing.hpp"

#include <cmath>

namespace ostrel::kernel {

namespace {

// Cell widths are compared in float here.
constexpr float ROUTE_CELL_WIDTH_MINIMUM = static_cast<float>(CELL_WIDTH_MINIMUM);
constexpr float ROUTE_CELL_WIDTH_MAXIMUM = static_cast<float>(CELL_WIDTH_MAXIMUM);

// X, Z and Y of a point lie fewer than POINT_CELL_LIMIT cells from the origin (Y from 0).
bool near_origin_in_3d(const NavigationGrid &p_grid, Float3 p_point) {
	return p_grid.near_origin(p_point) && within_cells_of(p_point.y, 0.0f, p_grid.cw);
}

bool route_arguments_valid(const GridArguments &p_arguments, const NavigationGrid &p_grid, std::span<const GridCell> p_cells, Float3 p_start, Float3 p_target) {
	if (!grid_size_in_limits(p_arguments.width, p_arguments.height) || !p_arguments.arrays_fit()) {
		return false;
	}
	if (!route_length_accepted(static_cast<int64_t>(p_cells.size()))) {
		return false;
	}
	const float cw = p_grid.cw;
	if (!std::isfinite(cw) || cw < ROUTE_CELL_WIDTH_MINIMUM || cw > ROUTE_CELL_WIDTH_MAXIMUM) {
		return false;
	}
	if (!p_arguments.origin_is_finite() || !is_finite(p_start) || !is_finite(p_target)) {
		return false;
	}
	if (!near_origin_in_3d(p_grid, p_start) || !near_origin_in_3d(p_grid, p_target)) {
		return false;
	}
	for (const GridCell cell : p_cells) {
		if (!p_grid.contains(cell)) {
			return false;
		}
	}
	return true;
}

// The centre of a cell at height 0: cw * x + half + origin, in float in this order.
Float3 cell_centre(const NavigationGrid &p_grid, GridCell p_cell) {
	const float x = p_grid.cw * static_cast<float>(p_cell.column) + p_grid.half + p_grid.origin_x;
	const float z = p_grid.cw * static_cast<float>(p_cell.row) + p_grid.half + p_grid.origin_z;
	return { x, 0.0f, z };
}

} // namespace

SmoothedRoute smooth_navigation_route(const GridArguments &p_arguments, std::span<const GridCell> p_cells, Float3 p_start, Float3 p_target) {
	const NavigationGrid grid = p_arguments.grid();
	if (!route_arguments_valid(p_arguments, grid, p_cells, p_start, p_target)) {
		SmoothedRoute refusal;
		refusal.refused = true;
		return refusal;
	}
	SmoothedRoute route;
	route.target = p_target;
	std::vector<Float3> &points = route.points;
	const size_t last_interior = p_cells.size() - 2;
	Float3 anchor;
	for (size_t j = 1; j <= last_interior; j++) {
		const Float3 centre = cell_centre(grid, p_cells[j]);
		bool added = false;
		if (points.empty()) {
			anchor = p_start;
			points.push_back(p_start);
			added = true;
		} else if (!grid_line_clear(grid, anchor, centre)) {
			// The centre whose line is not clear is the one kept, not the one before it.
			anchor = centre;
			points.push_back(centre);
			added = true;
		}
		if (j == last_interior && !added && !(grid_line_clear(grid, anchor, p_target) && grid_cell_free(grid, p_target))) {
			points.push_back(centre);
		}
	}
	if (!points.empty()) {
		if (grid_cell_free(grid, p_target) && grid_line_clear(grid, points.back(), p_target)) {
			points.push_back(p_target);
			points.push_back(p_target);
		} else {
			route.target = points.back();
		}
	}
	return route;
}

} // namespace ostrel::kernel
