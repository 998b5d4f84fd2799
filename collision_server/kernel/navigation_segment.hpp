#pragma once

// Whether an actor can walk the straight segment between two world points over free cells.

#include "float3.hpp"
#include "navigation_arguments.hpp"

namespace ostrel::kernel {

// Cell walks longer than this many cells (Manhattan distance) count as blocked.
inline constexpr int64_t SEGMENT_CELL_WALK_LIMIT = 256;
// Segments longer than this many half cells are refused.
inline constexpr double SEGMENT_SAMPLE_LIMIT = 1000000.0;

enum class SegmentClearance : int {
	REFUSED = -1,
	BLOCKED = 0,
	CLEAR = 1,
};

// A cell walk from the start cell to the end cell over walk-free cells (terrain only), where a
// corner crossing needs both side cells walk-free, then samples every half cell over free cells
// (terrain and objects).
SegmentClearance navigation_segment_clear(const GridArguments &p_arguments, Float3 p_start, Float3 p_end);

} // namespace ostrel::kernel
