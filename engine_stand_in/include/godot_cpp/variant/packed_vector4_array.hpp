#pragma once

// An array of Vector4, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"
#include "godot_cpp/variant/vector4.hpp"

namespace godot {

class PackedVector4Array : public PackedArray<PackedVector4Array, Vector4> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
