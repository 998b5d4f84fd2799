#pragma once

// Box queries of the candidate index. Both queries refuse the same boxes and answer the same set;
// `query_candidate_faces` also keeps recent answers of small boxes in a query cache, for the
// kernel's own movement tests, which query small boxes around an actor many times a frame.

#include "candidate_index.hpp"
#include "float3.hpp"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::kernel {

// A box of cells, both corners included; ordered lexicographically as (x0, z0, x1, z1).
struct CellBox {
	int32_t x0 = 0;
	int32_t z0 = 0;
	int32_t x1 = 0;
	int32_t z1 = 0;

	auto operator<=>(const CellBox &) const = default;

	bool is_single_cell() const { return x0 == x1 && z0 == z1; }
	double cell_count() const { return (double(z1) - double(z0) + 1.0) * (double(x1) - double(x0) + 1.0); }
	bool contains(int32_t p_x, int32_t p_z) const { return x0 <= p_x && p_x <= x1 && z0 <= p_z && p_z <= z1; }
};

// Above this many cells a query walks the buckets instead of visiting every cell.
inline constexpr double CELL_VISIT_LIMIT = 4096.0;

// What the steps shared by both queries decide about a box.
struct CandidateBox {
	enum class Outcome {
		REFUSED,
		EMPTY, // no faces, or the box misses the declared bounds
		CELLS,
	};
	Outcome outcome = Outcome::REFUSED;
	CellBox cells;
};

// Refuses an unconfigured index, a non-finite box, a box with minimum above maximum on any axis,
// and (after the early empty answer) a box whose cells lie beyond the 32-bit range.
inline CandidateBox plan_candidate_box(const CandidateIndex &p_index, bool p_no_faces, Float3 p_minimum, Float3 p_maximum) {
	using Outcome = CandidateBox::Outcome;
	if (!p_index.is_configured() || !is_finite(p_minimum) || !is_finite(p_maximum) || p_minimum.x > p_maximum.x ||
			p_minimum.y > p_maximum.y || p_minimum.z > p_maximum.z) {
		return { Outcome::REFUSED, {} };
	}
	const Float3 stored_minimum = p_index.minimum();
	const Float3 stored_maximum = p_index.maximum();
	if (p_no_faces || p_minimum.x > stored_maximum.x || stored_minimum.x > p_maximum.x || p_minimum.y > stored_maximum.y ||
			stored_minimum.y > p_maximum.y || p_minimum.z > stored_maximum.z || stored_minimum.z > p_maximum.z) {
		return { Outcome::EMPTY, {} };
	}
	const double x0 = candidate_cell_of(p_minimum.x);
	const double z0 = candidate_cell_of(p_minimum.z);
	const double x1 = candidate_cell_of(p_maximum.x);
	const double z1 = candidate_cell_of(p_maximum.z);
	if (!cell_fits_int32(x0) || !cell_fits_int32(z0) || !cell_fits_int32(x1) || !cell_fits_int32(z1)) {
		return { Outcome::REFUSED, {} };
	}
	return { Outcome::CELLS, { int32_t(x0), int32_t(z0), int32_t(x1), int32_t(z1) } };
}

// The stored indices of every cell of p_cells, sorted ascending without duplicates, into r_faces.
// Small boxes visit their cells; huge ones walk the buckets, so no query visits more than 4096
// cells.
inline void collect_candidate_faces(const CandidateIndex &p_index, const CellBox &p_cells, std::vector<int64_t> &r_faces) {
	r_faces.clear();
	const auto append = [&](std::span<const int64_t> p_faces) { r_faces.insert(r_faces.end(), p_faces.begin(), p_faces.end()); };
	if (p_cells.cell_count() <= CELL_VISIT_LIMIT) {
		for (int64_t x = p_cells.x0; x <= p_cells.x1; x++) {
			for (int64_t z = p_cells.z0; z <= p_cells.z1; z++) {
				append(p_index.cell_faces(int32_t(x), int32_t(z)));
			}
		}
	} else {
		p_index.for_each_bucket([&](const CandidateBucket &p_bucket) {
			if (p_cells.contains(p_bucket.x, p_bucket.z)) {
				append(p_bucket.faces);
			}
		});
	}
	std::sort(r_faces.begin(), r_faces.end());
	r_faces.erase(std::unique(r_faces.begin(), r_faces.end()), r_faces.end());
}

// Recent answers of boxes of at most 16 cells, at most 64 of them; emptied whole when full (there
// is no eviction order). Never holds an answer computed before the index or the faces were last
// loaded: the kernel empties it on every load.
class CandidateQueryCache {
public:
	static constexpr size_t MAX_ENTRIES = 64;
	static constexpr double MAX_CELLS = 16.0;

	void clear() { entries.clear(); }
	size_t size() const { return entries.size(); }

	const std::vector<int64_t> *find(const CellBox &p_cells) const {
		const auto found = entries.find(p_cells);
		return found == entries.end() ? nullptr : &found->second;
	}

	std::span<const int64_t> store(const CellBox &p_cells, std::span<const int64_t> p_faces) {
		if (entries.size() >= MAX_ENTRIES) {
			entries.clear();
		}
		return entries.insert_or_assign(p_cells, std::vector<int64_t>(p_faces.begin(), p_faces.end())).first->second;
	}

	// Where a query collects the answer of a box that is not cached; reused by every query.
	std::vector<int64_t> &collected() { return collected_faces; }

private:
	std::map<CellBox, std::vector<int64_t>> entries;
	std::vector<int64_t> collected_faces;
};

// A query's answer: no value when the query is refused, else a read-only list of face indices.
using CandidateFaces = std::optional<std::span<const int64_t>>;

// The candidate faces of a box for the kernel's own tests: the empty list, a single cell's stored
// list exactly as stored, or a sorted list without duplicates. The list is valid only until the next
// query or the next load of the index or the faces. Indices are the script's: callers skip those
// that are negative or not below the face count.
inline CandidateFaces query_candidate_faces(const CandidateIndex &p_index, CandidateQueryCache &p_cache, bool p_no_faces, Float3 p_minimum, Float3 p_maximum) {
	const CandidateBox box = plan_candidate_box(p_index, p_no_faces, p_minimum, p_maximum);
	switch (box.outcome) {
		case CandidateBox::Outcome::REFUSED:
			return std::nullopt;
		case CandidateBox::Outcome::EMPTY:
			return std::span<const int64_t>();
		case CandidateBox::Outcome::CELLS:
			break;
	}
	if (box.cells.is_single_cell()) {
		return p_index.cell_faces(box.cells.x0, box.cells.z0);
	}
	if (const std::vector<int64_t> *cached = p_cache.find(box.cells)) {
		return std::span<const int64_t>(*cached);
	}
	std::vector<int64_t> &collected = p_cache.collected();
	collect_candidate_faces(p_index, box.cells, collected);
	if (box.cells.cell_count() <= CandidateQueryCache::MAX_CELLS) {
		return p_cache.store(box.cells, collected);
	}
	return std::span<const int64_t>(collected);
}

} // namespace ostrel::kernel
