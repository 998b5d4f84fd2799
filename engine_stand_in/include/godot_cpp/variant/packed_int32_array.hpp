#pragma once

// An array of 32-bit integers, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"

namespace godot {

class PackedInt32Array : public PackedArray<PackedInt32Array, int32_t> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
