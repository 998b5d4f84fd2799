#pragma once

// An array of Vector2, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"
#include "godot_cpp/variant/vector2.hpp"

namespace godot {

class PackedVector2Array : public PackedArray<PackedVector2Array, Vector2> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
