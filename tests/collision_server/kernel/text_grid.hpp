#pragma once

// Navigation grids drawn as text, one string per row, row 0 first (world Z grows downwards on the
// page, world X to the right):
//   '.'  terrain 0, no objects (free)
//   'o'  terrain 0, one object (walk-free, not free, not passable)
//   '#'  terrain 1 (a wall)
//   '2'  terrain 2 (passable, not walk-free)
// Any other character, such as the 'S', 'G' or '*' that mark a test's cells, is a free cell.

#include "kernel/navigation_arguments.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kernel_test {

struct TextGrid {
	int64_t width = 0;
	int64_t height = 0;
	std::vector<int32_t> terrain;
	std::vector<int32_t> objects;

	TextGrid(std::initializer_list<std::string> p_rows) {
		for (const std::string &row : p_rows) {
			width = int64_t(row.size());
			height++;
			for (const char cell : row) {
				terrain.push_back(cell == '#' ? 1 : cell == '2' ? 2 : 0);
				objects.push_back(cell == 'o' ? 1 : 0);
			}
		}
	}

	// The grid arguments with cell width 1 and the origin at (0, 0), unless told otherwise.
	ostrel::kernel::GridArguments arguments(double p_cell_width = 1.0, float p_origin_x = 0.0f, float p_origin_z = 0.0f) const {
		ostrel::kernel::GridArguments result;
		result.width = width;
		result.height = height;
		result.terrain = terrain;
		result.objects = objects;
		result.origin_x = p_origin_x;
		result.origin_z = p_origin_z;
		result.cell_width = p_cell_width;
		return result;
	}
};

} // namespace kernel_test
