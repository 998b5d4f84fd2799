#pragma once

// Best-first A* search over the 8-connected navigation grid, from a first cell to a goal cell, with
// a step limit per call.

#include "navigation_arguments.hpp"

#include <cstdint>
#include <vector>

namespace ostrel::kernel {

struct PathSearchQuery {
	GridCell first;
	GridCell goal;
	int64_t maximum_steps = 0; // expansions stop once more than this many were made
	bool unreachable = false; // stop as soon as the goal or one of its four neighbours is generated
};

struct PathSearchResult {
	bool refused = false;
	std::vector<GridCell> route; // first ... end node, empty unless valid
	bool perfect = false;
	bool valid = false;
	int64_t expanded = 0;
};

// Searches the grid of p_arguments (its width, height, terrain and objects; origin and cell width
// take no part). Refused when the arrays do not fit or the first cell is not passable.
PathSearchResult search_navigation_path(const GridArguments &p_arguments, const PathSearchQuery &p_query);

} // namespace ostrel::kernel
