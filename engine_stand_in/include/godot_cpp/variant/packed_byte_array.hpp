#pragma once

// An array of bytes, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"

namespace godot {

class PackedByteArray : public PackedArray<PackedByteArray, uint8_t> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
