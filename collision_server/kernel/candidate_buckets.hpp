#pragma once

// Reading the scripts' bucket Dictionary into the candidate index, and candidate lists back into
// engine Arrays.

#include "candidate_index.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>

#include <cstdint>
#include <span>

namespace ostrel::kernel {

// Adds one bucket per key of p_buckets, in the Dictionary's order. False at the first key that is
// not a Vector2i cell, value that is not an Array, or element that is not an int (a float 3.0 is not
// an int); the index then holds the buckets read before it, which the caller discards.
bool read_candidate_buckets(const godot::Dictionary &p_buckets, CandidateIndex &r_index);

godot::Array face_index_array(std::span<const int64_t> p_faces);

} // namespace ostrel::kernel
