/*
 * Carries navigation data between engine values and the kernel's plain structs, in both
 * directions. Grid settings and a script's route become kernel input, and the results of path
 * search, smoothing and avoidance become a Dictionary or Variant for the script. The functions
 * share no state, and a refusal by the kernel stays distinguishable from an answer.
 */
#include "navigation_values.hpp"

#include "engine_values.hpp"

#include <godot_cpp/variant/packed_vector3_array.hpp>
#include <godot_cpp/variant/typed_array.hpp>

namespace ostrel::kernel {

namespace {

// The span borrows the array's memory without copying, so resizing or freeing the array leaves it
// dangling.
std::span<const int32_t> cells_of(const godot::PackedInt32Array &p_array) {
	return { p_array.ptr(), static_cast<size_t>(p_array.size()) };
}

godot::Vector2i to_vector2i(GridCell p_cell) {
	return godot::Vector2i(static_cast<int32_t>(p_cell.column), static_cast<int32_t>(p_cell.row));
}

} // namespace

GridArguments grid_arguments(int64_t p_width, int64_t p_height, const godot::PackedInt32Array &p_terrain, const godot::PackedInt32Array &p_objects, const godot::Vector2 &p_origin, double p_cell_width) {
	GridArguments arguments;
	arguments.width = p_width;
	arguments.height = p_height;
	arguments.terrain = cells_of(p_terrain);
	arguments.objects = cells_of(p_objects);
	arguments.origin_x = p_origin.x;
	// The origin is a point on the XZ plane, so its second component is world Z.
	arguments.origin_z = p_origin.y;
	arguments.cell_width = p_cell_width;
	return arguments;
}

bool read_route_cells(const godot::Array &p_cells, std::vector<GridCell> &r_cells) {
	const int64_t count = p_cells.size();
	r_cells.clear();
	r_cells.reserve(static_cast<size_t>(count));
	for (int64_t i = 0; i < count; i++) {
		const godot::Variant &element = p_cells[i];
		// Checked before converting, because a Variant converts silently: Vector2(1.5, 2) would
		// pass as cell (1, 2). On failure r_cells keeps the cells read before the bad element.
		if (element.get_type() != godot::Variant::VECTOR2I) {
			return false;
		}
		r_cells.push_back(to_grid_cell(element));
	}
	return true;
}

godot::Dictionary path_search_dictionary(const PathSearchResult &p_result) {
	// A search that ran without finding a route still returns all four keys, with valid false and
	// an empty route.
	if (p_result.refused) {
		return {};
	}
	godot::TypedArray<godot::Vector2i> route;
	route.resize(static_cast<int64_t>(p_result.route.size()));
	for (size_t i = 0; i < p_result.route.size(); i++) {
		route[static_cast<int64_t>(i)] = to_vector2i(p_result.route[i]);
	}
	godot::Dictionary result;
	result["route"] = route;
	result["perfect"] = p_result.perfect;
	result["valid"] = p_result.valid;
	result["expanded"] = p_result.expanded;
	return result;
}

godot::Dictionary smoothed_route_dictionary(const SmoothedRoute &p_route) {
	if (p_route.refused) {
		return {};
	}
	godot::PackedVector3Array points;
	points.resize(static_cast<int64_t>(p_route.points.size()));
	for (size_t i = 0; i < p_route.points.size(); i++) {
		points.set(static_cast<int64_t>(i), to_vector3(p_route.points[i]));
	}
	godot::Dictionary result;
	result["points"] = points;
	result["target"] = to_vector3(p_route.target);
	return result;
}

godot::Variant avoidance_cells_value(const AvoidanceSquare &p_square) {
	godot::TypedArray<godot::Vector2i> cells;
	std::vector<int32_t> rows;
	const bool answered = visit_avoidance_cells(p_square, rows, [&](int32_t p_column, int32_t p_row) {
		cells.append(godot::Vector2i(p_column, p_row));
	});
	// Cells already appended are dropped on refusal; nil differs from an empty array.
	if (!answered) {
		return godot::Variant();
	}
	return cells;
}

} // namespace ostrel::kernel
