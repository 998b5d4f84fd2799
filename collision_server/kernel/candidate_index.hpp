#pragma once

// The candidate index: the faces that the scripts assign to square cells of 8 world units on the
// horizontal XZ plane, and the box the scripts declare to enclose them. The vertical axis is not
// bucketed. Stored lists are the script's, in its order, duplicates and out-of-range indices too;
// each is reserved to its exact length.

#include "float3.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::kernel {

inline constexpr double CANDIDATE_CELL_SIZE = 8.0;

// The cell coordinate of a world coordinate, before the range check of integer cells.
inline double candidate_cell_of(float p_coordinate) {
	return std::floor(static_cast<double>(p_coordinate) / CANDIDATE_CELL_SIZE);
}

inline bool cell_fits_int32(double p_cell) {
	return p_cell >= -2147483648.0 && p_cell <= 2147483647.0;
}

// Whether the cells of a box's corners all lie within the 32-bit range.
inline bool cell_range_fits_int32(Float3 p_minimum, Float3 p_maximum) {
	return cell_fits_int32(candidate_cell_of(p_minimum.x)) && cell_fits_int32(candidate_cell_of(p_minimum.z)) &&
			cell_fits_int32(candidate_cell_of(p_maximum.x)) && cell_fits_int32(candidate_cell_of(p_maximum.z));
}

inline uint64_t candidate_cell_key(int32_t p_x, int32_t p_z) {
	return (static_cast<uint64_t>(static_cast<uint32_t>(p_x)) << 32) | static_cast<uint64_t>(static_cast<uint32_t>(p_z));
}

struct CandidateBucket {
	int32_t x = 0; // along world X
	int32_t z = 0; // along world Z
	std::vector<int64_t> faces;
};

class CandidateIndex {
public:
	bool is_configured() const { return configured; }
	Float3 minimum() const { return bounds_minimum; }
	Float3 maximum() const { return bounds_maximum; }

	// Unconfigured, with no buckets.
	void clear() {
		configured = false;
		buckets = {};
	}

	// Loading: reserve, add each bucket, then configure with the declared bounds.
	void reserve(size_t p_bucket_count) { buckets.reserve(p_bucket_count); }
	void add_bucket(int32_t p_x, int32_t p_z, std::vector<int64_t> &&p_faces) {
		buckets.insert_or_assign(candidate_cell_key(p_x, p_z), CandidateBucket{ p_x, p_z, std::move(p_faces) });
	}
	void configure(Float3 p_minimum, Float3 p_maximum) {
		bounds_minimum = p_minimum;
		bounds_maximum = p_maximum;
		configured = true;
	}

	// The stored list of a cell, or an empty list when the cell has no bucket.
	std::span<const int64_t> cell_faces(int32_t p_x, int32_t p_z) const {
		const auto found = buckets.find(candidate_cell_key(p_x, p_z));
		return found == buckets.end() ? std::span<const int64_t>() : std::span<const int64_t>(found->second.faces);
	}

	template <typename Visit>
	void for_each_bucket(Visit &&p_visit) const {
		for (const auto &[key, bucket] : buckets) {
			p_visit(bucket);
		}
	}

	size_t bucket_count() const { return buckets.size(); }
	size_t stored_index_count() const {
		size_t count = 0;
		for_each_bucket([&](const CandidateBucket &p_bucket) { count += p_bucket.faces.size(); });
		return count;
	}
	size_t stored_index_capacity_bytes() const {
		size_t bytes = 0;
		for_each_bucket([&](const CandidateBucket &p_bucket) { bytes += p_bucket.faces.capacity() * sizeof(int64_t); });
		return bytes;
	}

private:
	std::unordered_map<uint64_t, CandidateBucket> buckets;
	Float3 bounds_minimum;
	Float3 bounds_maximum;
	bool configured = false;
};

} // namespace ostrel::kernel
