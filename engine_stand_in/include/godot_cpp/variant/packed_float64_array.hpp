#pragma once

// An array of double-precision numbers, copied on write (see packed_array.hpp).

#include "godot_cpp/variant/packed_array.hpp"

namespace godot {

class PackedFloat64Array : public PackedArray<PackedFloat64Array, double> {
public:
	using PackedArray::PackedArray;
};

} // namespace godot
