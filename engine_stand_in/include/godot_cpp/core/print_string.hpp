#pragma once

// godot-cpp's print_line: the text of a value on standard output.

#include <godot_cpp/variant/utility_functions.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace godot {

inline void print_line(const Variant &p_variant) {
	UtilityFunctions::print(p_variant);
}

} // namespace godot
