#pragma once

// Conversions between the engine values of the navigation methods and the kernel's plain data.

#include "avoidance_cells.hpp"
#include "navigation_arguments.hpp"
#include "path_search.hpp"
#include "route_smoothing.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <vector>

namespace ostrel::kernel {

// The grid arguments over the packed arrays' own storage (valid while the arrays are).
GridArguments grid_arguments(int64_t p_width, int64_t p_height, const godot::PackedInt32Array &p_terrain, const godot::PackedInt32Array &p_objects, const godot::Vector2 &p_origin, double p_cell_width);

inline GridCell to_grid_cell(const godot::Vector2i &p_cell) {
	return { p_cell.x, p_cell.y };
}

// The cells of a script's route Array; false when an element is not a Vector2i.
bool read_route_cells(const godot::Array &p_cells, std::vector<GridCell> &r_cells);

// {"route", "perfect", "valid", "expanded"}, the route an Array typed to Vector2i; empty when
// refused.
godot::Dictionary path_search_dictionary(const PathSearchResult &p_result);

// {"points", "target"}; empty when refused.
godot::Dictionary smoothed_route_dictionary(const SmoothedRoute &p_route);

// The square's cells as an Array typed to Vector2i, or nil when the square is refused.
godot::Variant avoidance_cells_value(const AvoidanceSquare &p_square);

} // namespace ostrel::kernel
