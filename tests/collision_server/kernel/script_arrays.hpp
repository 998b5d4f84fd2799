#pragma once

// Arrays written as the scripts write them: array_of({ 1, "two", Vector3(3, 3, 3) }); and a
// Dictionary's keys in order, for checking the order of a result's keys.

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kernel_test {

inline godot::Array array_of(std::initializer_list<godot::Variant> p_values) {
	godot::Array array;
	for (const godot::Variant &value : p_values) {
		array.append(value);
	}
	return array;
}

inline std::vector<std::string> keys_of(const godot::Dictionary &p_dictionary) {
	std::vector<std::string> keys;
	const godot::Array array = p_dictionary.keys();
	for (int64_t i = 0; i < array.size(); i++) {
		keys.push_back(godot::String(array[i]).utf8().get_data());
	}
	return keys;
}

} // namespace kernel_test
