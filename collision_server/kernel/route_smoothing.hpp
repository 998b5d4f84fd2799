#pragma once

// Turns a cell route into world waypoints for an actor: from its position, a cell centre only
// where the straight line from the last waypoint to it is not clear, then the target when it can
// be reached straight.

#include "float3.hpp"
#include "navigation_arguments.hpp"

#include <span>
#include <vector>

namespace ostrel::kernel {

// Routes with fewer or more cells than these are refused.
inline constexpr int64_t ROUTE_CELLS_MINIMUM = 2;
inline constexpr int64_t ROUTE_CELLS_MAXIMUM = 65536;

struct SmoothedRoute {
	bool refused = false;
	std::vector<Float3> points; // the waypoints, start first
	Float3 target; // the target to head for
};

// Whether a route's length is one that smoothing takes; checked before its cells are read.
inline bool route_length_accepted(int64_t p_cells) {
	return p_cells >= ROUTE_CELLS_MINIMUM && p_cells <= ROUTE_CELLS_MAXIMUM;
}

// p_cells: the route's cells, first to last; only the interior ones become centres.
SmoothedRoute smooth_navigation_route(const GridArguments &p_arguments, std::span<const GridCell> p_cells, Float3 p_start, Float3 p_target);

} // namespace ostrel::kernel
