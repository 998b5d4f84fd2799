#pragma once

// Pose rows: bone transforms packed into a float buffer of rows of four floats, three rows per
// transform (basis row i followed by origin component i).

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel {

inline constexpr int64_t POSE_ROW_FLOATS = 4;
inline constexpr int64_t POSE_ROWS_PER_TRANSFORM = 3;

// A copy of p_previous with each update's poses written from its "base" row on, later updates
// over earlier ones; nil, with nothing written, when any update is malformed or does not fit the
// whole rows of p_previous.
godot::Variant pack_pose_rows(const godot::PackedFloat32Array &p_previous, const godot::Array &p_updates);

} // namespace ostrel
