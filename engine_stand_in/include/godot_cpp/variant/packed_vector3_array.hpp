#pragma once

// An array of Vector3, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"
#include "godot_cpp/variant/vector3.hpp"

namespace godot {

class PackedVector3Array : public PackedArray<PackedVector3Array, Vector3> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
