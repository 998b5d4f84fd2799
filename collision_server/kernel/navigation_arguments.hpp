#pragma once

// The grid arguments of a navigation call as the bound methods receive them, before any check.

#include "navigation_grid.hpp"

#include <cstdint>
#include <span>

namespace ostrel::kernel {

struct GridArguments {
	int64_t width = 0;
	int64_t height = 0;
	std::span<const int32_t> terrain;
	std::span<const int32_t> objects;
	float origin_x = 0.0f;
	float origin_z = 0.0f;
	double cell_width = 0.0;

	bool arrays_fit() const {
		return grid_arrays_fit(width, height, static_cast<int64_t>(terrain.size()), static_cast<int64_t>(objects.size()));
	}

	bool origin_is_finite() const { return std::isfinite(origin_x) && std::isfinite(origin_z); }

	// The grid these arguments describe; only meaningful once arrays_fit().
	NavigationGrid grid() const {
		NavigationGrid result;
		result.width = width;
		result.height = height;
		result.terrain = terrain.data();
		result.objects = objects.data();
		result.origin_x = origin_x;
		result.origin_z = origin_z;
		result.set_cell_width(cell_width);
		return result;
	}
};

} // namespace ostrel::kernel
