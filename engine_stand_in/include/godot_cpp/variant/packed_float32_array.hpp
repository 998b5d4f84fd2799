#pragma once

// An array of single-precision numbers, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"

namespace godot {

class PackedFloat32Array : public PackedArray<PackedFloat32Array, float> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
