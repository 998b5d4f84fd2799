#pragma once

// An array of Colors, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"
#include "godot_cpp/variant/color.hpp"

namespace godot {

class PackedColorArray : public PackedArray<PackedColorArray, Color> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
