#pragma once

// An array of 64-bit integers, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"

namespace godot {

class PackedInt64Array : public PackedArray<PackedInt64Array, int64_t> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
