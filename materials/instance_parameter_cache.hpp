#pragma once

// The six-slot cache of the instance shader parameters last written to a node, one slot per
// parameter in the order of BindingKeys' instance parameter names. A parameter is written only
// when its cached value differs from the wanted one.

#include "binding_keys.hpp"

#include <godot_cpp/classes/geometry_instance3d.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel {

// The engine's value equality: values of different types always differ (the int 0 and the float
// 0.0, a String and a StringName).
inline bool cached_value_differs(const godot::Variant &p_cached, const godot::Variant &p_wanted) {
	return p_cached != p_wanted;
}

// Writes slot p_slot's parameter to the node when the cached value differs from the wanted one;
// answers whether it wrote.
inline bool write_instance_parameter(const BindingKeys &p_keys, godot::GeometryInstance3D &p_node, int p_slot, const godot::Variant &p_cached, const godot::Variant &p_wanted) {
	if (!cached_value_differs(p_cached, p_wanted)) {
		return false;
	}
	p_node.set_instance_shader_parameter(p_keys.*INSTANCE_PARAMETERS[p_slot], p_wanted);
	return true;
}

} // namespace ostrel
