#pragma once

// World boxes of the script's item entries, cached per position in the entries Array: the scripts
// pass the same entries in the same order frame after frame, and most items do not move, so an
// entry's box is recomputed only when its position, basis or local bounds changed.

#include "float3.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::kernel {

// Where an entry lies: its position, its basis row by row, and its local bounds (position, then
// size), all in single precision.
struct ItemPlacement {
	Float3 position;
	std::array<float, 9> basis{};
	std::array<float, 6> local_bounds{};
};

struct EntryBoundsCache {
	Float3 position;
	Float3 world_minimum;
	Float3 world_maximum;
	std::array<float, 9> basis{ 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f };
	std::array<float, 6> local_bounds{};
	bool valid = false;

	// Exact single-precision equality per component (a NaN never matches).
	bool holds(const ItemPlacement &p_placement) const {
		return valid && position.x == p_placement.position.x && position.y == p_placement.position.y &&
				position.z == p_placement.position.z && basis == p_placement.basis && local_bounds == p_placement.local_bounds;
	}
};

// The generously widened local box of an item: at least -2 to 2 on X and Z and 0 to 2 on Y, and on X
// and Z twice the bounds' extent from the local origin. Held as a box corner and size.
struct WidenedBox {
	Float3 position;
	Float3 size;
};

inline WidenedBox widened_local_box(const std::array<float, 6> &p_bounds) {
	const Float3 p{ p_bounds[0], p_bounds[1], p_bounds[2] };
	const Float3 s{ p_bounds[3], p_bounds[4], p_bounds[5] };
	const auto lower = [](float p_value, float p_limit) { return p_value < p_limit ? p_value : p_limit; };
	const auto upper = [](float p_value, float p_limit) { return p_value > p_limit ? p_value : p_limit; };
	const Float3 low{ lower(2.0f * p.x, -2.0f), lower(p.y, 0.0f), lower(2.0f * p.z, -2.0f) };
	const Float3 high{ upper(2.0f * (p.x + s.x), 2.0f), upper(p.y + s.y, 2.0f), upper(2.0f * (p.z + s.z), 2.0f) };
	return { low, high - low };
}

// Corner k of a box in the engine's endpoint order: the size is added on X for bit 4, on Y for
// bit 2 and on Z for bit 1 of k.
inline Float3 box_corner(const WidenedBox &p_box, int p_corner) {
	return { (p_corner & 4) ? p_box.position.x + p_box.size.x : p_box.position.x,
		(p_corner & 2) ? p_box.position.y + p_box.size.y : p_box.position.y,
		(p_corner & 1) ? p_box.position.z + p_box.size.z : p_box.position.z };
}

// position + basis * corner, each world component a basis row dotted with the corner.
inline Float3 place_point(const ItemPlacement &p_placement, Float3 p_local) {
	const std::array<float, 9> &m = p_placement.basis;
	return { p_placement.position.x + dot({ m[0], m[1], m[2] }, p_local), p_placement.position.y + dot({ m[3], m[4], m[5] }, p_local),
		p_placement.position.z + dot({ m[6], m[7], m[8] }, p_local) };
}

// Records the placement and the world box of its widened local box's eight placed corners.
inline void compute_entry_bounds(const ItemPlacement &p_placement, EntryBoundsCache &r_record) {
	const WidenedBox local = widened_local_box(p_placement.local_bounds);
	Float3 lo = place_point(p_placement, box_corner(local, 0));
	Float3 hi = lo;
	for (int corner = 1; corner < 8; corner++) {
		const Float3 point = place_point(p_placement, box_corner(local, corner));
		lo = component_min(lo, point);
		hi = component_max(hi, point);
	}
	r_record.position = p_placement.position;
	r_record.world_minimum = lo;
	r_record.world_maximum = hi;
	r_record.basis = p_placement.basis;
	r_record.local_bounds = p_placement.local_bounds;
	r_record.valid = true;
}

// Six strict comparisons; a comparison with NaN does not separate.
inline bool world_box_overlaps(const EntryBoundsCache &p_record, Float3 p_minimum, Float3 p_maximum) {
	return !(p_minimum.x > p_record.world_maximum.x || p_record.world_minimum.x > p_maximum.x || p_minimum.y > p_record.world_maximum.y ||
			p_record.world_minimum.y > p_maximum.y || p_minimum.z > p_record.world_maximum.z || p_record.world_minimum.z > p_maximum.z);
}

// One record per position of the last entries Array. Resized, never rebuilt: records at positions
// present before and after keep their contents.
class EntryBoundsList {
public:
	void resize(size_t p_count) { records.resize(p_count); }
	size_t size() const { return records.size(); }

	void forget(size_t p_position) { records[p_position].valid = false; }

	// The record of p_position for p_placement, recomputed only when the placement changed.
	const EntryBoundsCache &bounds_of(size_t p_position, const ItemPlacement &p_placement) {
		EntryBoundsCache &record = records[p_position];
		if (!record.holds(p_placement)) {
			compute_entry_bounds(p_placement, record);
			recomputed++;
		}
		return record;
	}

	// How many records have been recomputed so far, for tests and benchmarks.
	uint64_t recomputed_count() const { return recomputed; }

private:
	std::vector<EntryBoundsCache> records;
	uint64_t recomputed = 0;
};

} // namespace ostrel::kernel
