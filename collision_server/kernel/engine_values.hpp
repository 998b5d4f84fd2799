#pragma once

// Conversions between the engine values that bound methods receive and the kernel's plain data.

#include "face_index_list.hpp"
#include "float3.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>

namespace ostrel::kernel {

inline Float3 to_float3(const godot::Vector3 &p_v) {
	return { p_v.x, p_v.y, p_v.z };
}

inline godot::Vector3 to_vector3(Float3 p_v) {
	return godot::Vector3(p_v.x, p_v.y, p_v.z);
}

// A script's Array of face indices, each element read with the engine's conversion of a Variant to
// an integer (a float is truncated, a String parsed, other types read as 0).
class ArrayFaceIndices {
public:
	explicit ArrayFaceIndices(const godot::Array &p_array) :
			array(p_array) {}

	int64_t size() const { return array.size(); }
	int64_t operator[](int64_t p_position) const { return static_cast<int64_t>(array[p_position]); }

private:
	const godot::Array &array;
};

static_assert(FaceIndexList<ArrayFaceIndices>);

} // namespace ostrel::kernel
