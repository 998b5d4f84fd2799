#pragma once

// The terrain grid that every navigation call passes whole: columns along world X, rows along
// world Z, one terrain code and one object count per cell, row-major. The kernel keeps nothing of
// it between calls.
//
// Cell numbers are 64-bit here; a point far outside any grid maps to a cell that no grid holds, so
// every cell below can be tested for being inside before it is read.

#include "float3.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel::kernel {

struct GridCell {
	int64_t column = 0;
	int64_t row = 0;

	friend bool operator==(GridCell, GridCell) = default;
};

// Width and height of the grids that the segment and route methods accept.
inline constexpr int64_t GRID_SIZE_LIMIT = 65536;
// Cell widths those methods accept.
inline constexpr double CELL_WIDTH_MINIMUM = 0.0001;
inline constexpr double CELL_WIDTH_MAXIMUM = 1000000.0;
// World points must lie fewer cells than this from the grid's origin.
inline constexpr double POINT_CELL_LIMIT = 100000.0;

// Whether a terrain array of p_terrain_size entries covers p_width x p_height cells and the object
// array matches it; the product is never formed, so no width or height can overflow it.
inline bool grid_arrays_fit(int64_t p_width, int64_t p_height, int64_t p_terrain_size, int64_t p_objects_size) {
	return p_width >= 1 && p_height >= 1 && p_terrain_size / p_height >= p_width && p_objects_size == p_terrain_size;
}

inline bool grid_size_in_limits(int64_t p_width, int64_t p_height) {
	return p_width >= 1 && p_height >= 1 && p_width <= GRID_SIZE_LIMIT && p_height <= GRID_SIZE_LIMIT;
}

// Whether a point coordinate lies fewer than POINT_CELL_LIMIT cells from an origin coordinate; the
// difference is taken in float, the quotient in double. NaN fails.
inline bool within_cells_of(float p_coordinate, float p_origin, float p_cell_width) {
	const float offset = p_coordinate - p_origin;
	return std::fabs(static_cast<double>(offset) / static_cast<double>(p_cell_width)) < POINT_CELL_LIMIT;
}

// A floored float as a cell number; NaN, infinities and values beyond any grid give a number
// below every grid.
inline int64_t cell_number(float p_floored) {
	constexpr float beyond_any_grid = 0x1p62f;
	if (!(std::fabs(p_floored) < beyond_any_grid)) {
		return std::numeric_limits<int64_t>::min();
	}
	return static_cast<int64_t>(p_floored);
}

struct NavigationGrid {
	int64_t width = 0;
	int64_t height = 0;
	const int32_t *terrain = nullptr; // width x height entries
	const int32_t *objects = nullptr; // as many entries as terrain
	float origin_x = 0.0f; // world X of the low corner of cell (0, 0)
	float origin_z = 0.0f; // world Z of that corner
	float cw = 0.0f; // edge length of a cell
	float half = 0.0f; // half a cell, rounded to float

	// The grid's cell width and half of it: the argument rounded to float, and half of that
	// taken in double and rounded again.
	void set_cell_width(double p_cell_width) {
		cw = static_cast<float>(p_cell_width);
		half = static_cast<float>(static_cast<double>(cw) * 0.5);
	}

	bool contains(GridCell p_cell) const {
		return p_cell.column >= 0 && p_cell.column < width && p_cell.row >= 0 && p_cell.row < height;
	}

	// Entries of a cell inside the grid.
	int32_t terrain_at(GridCell p_cell) const { return terrain[p_cell.row * width + p_cell.column]; }
	int32_t objects_at(GridCell p_cell) const { return objects[p_cell.row * width + p_cell.column]; }

	// The three notions of a usable cell; each includes being inside the grid.
	bool is_free(GridCell p_cell) const { return contains(p_cell) && terrain_at(p_cell) == 0 && objects_at(p_cell) <= 0; }
	bool is_walk_free(GridCell p_cell) const { return contains(p_cell) && terrain_at(p_cell) == 0; }
	bool is_passable(GridCell p_cell) const { return contains(p_cell) && terrain_at(p_cell) != 1 && objects_at(p_cell) <= 0; }

	// The cell under a world point; its y takes no part. Subtraction, division and floor in float.
	GridCell cell_of(Float3 p_point) const {
		return { cell_number(std::floor((p_point.x - origin_x) / cw)), cell_number(std::floor((p_point.z - origin_z) / cw)) };
	}

	// Whether X and Z of a point lie fewer than POINT_CELL_LIMIT cells from the origin.
	bool near_origin(Float3 p_point) const {
		return within_cells_of(p_point.x, origin_x, cw) && within_cells_of(p_point.z, origin_z, cw);
	}
};

inline bool grid_cell_free(const NavigationGrid &p_grid, Float3 p_point) {
	return p_grid.is_free(p_grid.cell_of(p_point));
}

// Every sample of the segment lies in a free cell. The samples are p_from and then one every half
// cell along the segment's 3D direction, while the running distance, rounded to float after every
// step, does not pass the segment's 3D length: the end point itself is sampled only when the
// length is a whole number of half cells. A zero-length segment samples p_from once.
//
// The callers bound the length to far fewer than 2^24 half cells, so the running distance always
// grows.
inline bool grid_line_clear(const NavigationGrid &p_grid, Float3 p_from, Float3 p_to) {
	const Float3 delta = p_to - p_from;
	const double line_length = static_cast<double>(length(delta));
	const Float3 step = unit_or_zero(delta) * p_grid.half;
	const double half = static_cast<double>(p_grid.half);
	Float3 sample = p_from;
	double walked = 0.0;
	do {
		if (!grid_cell_free(p_grid, sample)) {
			return false;
		}
		sample = sample + step;
		walked = static_cast<float>(walked + half);
	} while (walked <= line_length);
	return true;
}

} // namespace ostrel::kernel
