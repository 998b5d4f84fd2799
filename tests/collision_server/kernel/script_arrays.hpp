#pragma once

// Arrays written as the scripts write them: array_of({ 1, "two", Vector3(3, 3, 3) }).

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <initializer_list>

namespace kernel_test {

inline godot::Array array_of(std::initializer_list<godot::Variant> p_values) {
	godot::Array array;
	for (const godot::Variant &value : p_values) {
		array.append(value);
	}
	return array;
}

} // namespace kernel_test
