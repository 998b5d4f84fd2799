#pragma once

// The small name-to-value lists of the scene classes (shader parameters, instance shader
// parameters): a value set under a name replaces the previous one, and nil removes the entry.

#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace godot::stand_in::internal {

using NamedValues = std::vector<std::pair<StringName, Variant>>;

inline Variant find_named_value(const NamedValues &p_values, const StringName &p_name) {
	for (const auto &entry : p_values) {
		if (entry.first == p_name) {
			return entry.second;
		}
	}
	return Variant();
}

inline void store_named_value(NamedValues &p_values, const StringName &p_name, const Variant &p_value) {
	const auto found = std::find_if(p_values.begin(), p_values.end(), [&](const auto &p_entry) { return p_entry.first == p_name; });
	if (p_value.get_type() == Variant::NIL) {
		if (found != p_values.end()) {
			p_values.erase(found);
		}
	} else if (found != p_values.end()) {
		found->second = p_value;
	} else {
		p_values.emplace_back(p_name, p_value);
	}
}

} // namespace godot::stand_in::internal
