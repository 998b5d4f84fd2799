/*
 * Converts between script containers and the index's plain integer lists, checking the type of
 * each key, value and element before it is converted. Loading stops at the first mismatch, with
 * earlier buckets already added.
 */
#include "candidate_buckets.hpp"

#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <utility>
#include <vector>

namespace ostrel::kernel {

namespace {

bool read_bucket_faces(const godot::Variant &p_value, std::vector<int64_t> &r_faces) {
	if (p_value.get_type() != godot::Variant::ARRAY) {
		return false;
	}
	const godot::Array elements = p_value;
	const int64_t count = elements.size();
	r_faces.reserve(static_cast<size_t>(count));
	for (int64_t i = 0; i < count; i++) {
		const godot::Variant &element = elements[i];
		if (element.get_type() != godot::Variant::INT) {
			return false;
		}
		r_faces.push_back(static_cast<int64_t>(element));
	}
	return true;
}

} // namespace

bool read_candidate_buckets(const godot::Dictionary &p_buckets, CandidateIndex &r_index) {
	// Keys and values come in the same order, so one position i pairs a cell with its faces.
	const godot::Array cells = p_buckets.keys();
	const godot::Array values = p_buckets.values();
	const int64_t count = cells.size();
	r_index.reserve(static_cast<size_t>(count));
	for (int64_t i = 0; i < count; i++) {
		const godot::Variant &cell = cells[i];
		// Made anew for each bucket, because add_bucket takes over its storage.
		std::vector<int64_t> faces;
		if (cell.get_type() != godot::Variant::VECTOR2I || !read_bucket_faces(values[i], faces)) {
			return false;
		}
		const godot::Vector2i xz = cell;
		r_index.add_bucket(xz.x, xz.y, std::move(faces));
	}
	return true;
}

godot::Array face_index_array(std::span<const int64_t> p_faces) {
	godot::Array array;
	// Sized first, since the loop assigns to existing elements; an empty span gives an empty
	// Array.
	array.resize(static_cast<int64_t>(p_faces.size()));
	for (size_t i = 0; i < p_faces.size(); i++) {
		array[static_cast<int64_t>(i)] = p_faces[i];
	}
	return array;
}

} // namespace ostrel::kernel
