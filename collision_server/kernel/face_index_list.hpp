#pragma once

// A list of face indices as the queries read it: a count and a 64-bit index per position. Scripts
// pass engine Arrays (read through an adapter that converts each element), the kernel's own tests
// pass spans of integers. Values are not trusted: each query checks an index against the face table
// before it reads the face.

#include "face_table.hpp"

#include <concepts>
#include <cstdint>

namespace ostrel::kernel {

template <typename T>
concept FaceIndexList = requires(const T &p_list, int64_t p_position) {
	{ p_list.size() } -> std::convertible_to<int64_t>;
	{ p_list[p_position] } -> std::convertible_to<int64_t>;
};

// Calls p_visit(index, face) for each listed index that names a face of the table, in list order,
// until it returns false. Other indices are skipped.
// The table's size is read once: reading an index may call into the engine, which the compiler
// cannot see through.
template <FaceIndexList Indices, typename Visit>
void visit_listed_faces(const FaceTable &p_faces, const Indices &p_indices, Visit &&p_visit) {
	const int64_t count = p_indices.size();
	const int64_t face_count = p_faces.size();
	for (int64_t position = 0; position < count; position++) {
		const int64_t index = p_indices[position];
		if (index >= 0 && index < face_count && !p_visit(index, p_faces[index])) {
			return;
		}
	}
}

} // namespace ostrel::kernel
