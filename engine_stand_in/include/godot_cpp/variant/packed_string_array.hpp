#pragma once

// An array of Strings, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"
#include "godot_cpp/variant/string.hpp"

namespace godot {

class PackedStringArray : public PackedArray<PackedStringArray, String> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
