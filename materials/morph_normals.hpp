#pragma once

// The compressed morph buffer: each vertex normal packed with a tangent derived from it into one
// 64-bit word of four 16-bit octahedral coordinates, and the bounding box of the positions.

#include <godot_cpp/variant/packed_vector3_array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>

namespace ostrel {

// The most vertices a morph buffer or a blend takes.
inline constexpr int64_t MORPH_VERTEX_LIMIT = 1048576;

// The word of one normal: bits 0-31 the normal's octahedral pair, bits 32-63 the derived tangent's.
uint64_t pack_morph_normal(const godot::Vector3 &p_normal);

// {"normals": one packed word per vertex, "bounds": the positions' box}; nil when the arrays are
// empty, differ in size, exceed the vertex limit or hold a value that is not finite.
godot::Variant encode_morph_buffer(const godot::PackedVector3Array &p_positions, const godot::PackedVector3Array &p_normals);

} // namespace ostrel
