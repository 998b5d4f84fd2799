#pragma once

// The grid cells of a square around a world point, visited in steps of one cell.

#include "float3.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrel::kernel {

struct AvoidanceSquare {
	int64_t width = 0; // the grid's columns and rows; cells outside are left out
	int64_t height = 0;
	float origin_x = 0.0f;
	float origin_z = 0.0f;
	double step = 0.0; // the cell width
	double extent = 0.0; // half the square's edge
	Float3 position; // the square's centre
};

// Answers larger than this many cells are refused rather than built.
inline constexpr int64_t AVOIDANCE_CELL_LIMIT = int64_t(1) << 24;

namespace avoidance_detail {

inline float narrow(double p_value) {
	return static_cast<float>(p_value);
}

// floor(f(f(p_offset) / step)) as a 32-bit cell number; false when it has none.
inline bool cell_number_of(double p_offset, double p_step, int32_t &r_number) {
	const double number = std::floor(static_cast<double>(narrow(static_cast<double>(narrow(p_offset)) / p_step)));
	if (!(number >= -2147483648.0 && number <= 2147483647.0)) {
		return false;
	}
	r_number = static_cast<int32_t>(number);
	return true;
}

// Calls p_visit(value) for p_from, p_from + step, ... (rounded to float after each step) while the
// value does not pass p_to, until a step makes no progress or p_visit answers false; answers
// whether every visit answered true.
template <typename Visit>
bool visit_steps(float p_from, float p_to, double p_step, Visit &&p_visit) {
	for (float value = p_from; value <= p_to;) {
		if (!p_visit(value)) {
			return false;
		}
		const float next = narrow(static_cast<double>(value) + p_step);
		if (next == value) {
			break;
		}
		value = next;
	}
	return true;
}

} // namespace avoidance_detail

// Calls p_append(column, row) for every cell of the square inside the grid: columns from low X to
// high X, within a column the rows from high Z to low Z. A row or column reached twice through
// rounding is listed twice. Answers false, with the calls made so far to be dropped, for a
// refused square: a non-finite value, a step that is not positive, a cell number outside 32 bits,
// or an answer of more than AVOIDANCE_CELL_LIMIT cells. p_rows is scratch for the kept rows.
template <typename Append>
bool visit_avoidance_cells(const AvoidanceSquare &p_square, std::vector<int32_t> &p_rows, Append &&p_append) {
	using avoidance_detail::narrow;
	const double step = p_square.step;
	const double extent = p_square.extent;
	const Float3 position = p_square.position;
	if (!std::isfinite(step) || !(step > 0.0) || !std::isfinite(extent) || !is_finite(position) ||
			!std::isfinite(p_square.origin_x) || !std::isfinite(p_square.origin_z)) {
		return false;
	}

	// Rows: u is the negated world Z being visited, so rows come from high Z to low Z.
	p_rows.clear();
	int64_t kept_rows = 0;
	const float u_from = narrow(-static_cast<double>(position.z) - extent);
	const float u_to = narrow(extent - static_cast<double>(position.z));
	const bool rows_numbered = avoidance_detail::visit_steps(u_from, u_to, step, [&](float p_u) {
		int32_t row;
		if (!avoidance_detail::cell_number_of(-static_cast<double>(p_u) - static_cast<double>(p_square.origin_z), step, row)) {
			return false;
		}
		if (row >= 0 && row < p_square.height) {
			// Past the limit any kept column refuses the answer, so those rows need no storing.
			if (kept_rows < AVOIDANCE_CELL_LIMIT) {
				p_rows.push_back(row);
			}
			kept_rows++;
		}
		return true;
	});
	if (!rows_numbered) {
		return false;
	}

	int64_t listed = 0;
	const float v_from = narrow(static_cast<double>(position.x) - extent);
	const float v_to = narrow(static_cast<double>(position.x) + extent);
	return avoidance_detail::visit_steps(v_from, v_to, step, [&](float p_v) {
		int32_t column;
		if (!avoidance_detail::cell_number_of(static_cast<double>(p_v) - static_cast<double>(p_square.origin_x), step, column)) {
			return false;
		}
		if (column >= 0 && column < p_square.width) {
			if (kept_rows > AVOIDANCE_CELL_LIMIT - listed) {
				return false;
			}
			for (const int32_t row : p_rows) {
				p_append(column, row);
			}
			listed += kept_rows;
		}
		return true;
	});
}

} // namespace ostrel::kernel
