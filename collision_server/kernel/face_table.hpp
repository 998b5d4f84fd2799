#pragma once

// The kernel's face table: one contiguous array of fixed-size face records. A face's index is its
// position in the table.

#include "collision_face.hpp"

#include <cstdint>
#include <vector>

namespace ostrel::kernel {

class FaceTable {
public:
	int64_t size() const { return static_cast<int64_t>(faces.size()); }
	bool is_empty() const { return faces.empty(); }

	// Indices from scripts are checked with this before they are used to read a face.
	bool contains(int64_t p_index) const { return p_index >= 0 && p_index < size(); }

	const CollisionFace &operator[](int64_t p_index) const { return faces[static_cast<size_t>(p_index)]; }
	// For the queries that fill a face's lazily computed XZ edge lines.
	CollisionFace &face_for_update(int64_t p_index) { return faces[static_cast<size_t>(p_index)]; }

	// Changes with every load and clear, so that a query that hands control to a script can tell
	// whether the table was replaced meanwhile.
	uint64_t generation() const { return load_generation; }

	// Replaces the table with p_count faces produced by p_read_face(index, face) -> bool, each with
	// an empty XZ edge-line cache. All or nothing: when a face cannot be read or holds a non-finite
	// value, the table is left empty.
	template <typename ReadFace>
	bool load(int64_t p_count, ReadFace &&p_read_face);

	void clear() {
		faces = {};
		load_generation++;
	}

private:
	std::vector<CollisionFace> faces;
	uint64_t load_generation = 0;
};

template <typename ReadFace>
bool FaceTable::load(int64_t p_count, ReadFace &&p_read_face) {
	faces.clear();
	load_generation++;
	faces.reserve(static_cast<size_t>(p_count));
	for (int64_t i = 0; i < p_count; i++) {
		CollisionFace face;
		if (!p_read_face(i, face) || !face_values_are_finite(face)) {
			clear();
			return false;
		}
		face.clear_xz_edge_lines();
		faces.push_back(face);
	}
	return true;
}

} // namespace ostrel::kernel
