#pragma once

// The engine's ShaderMaterial: a material with named shader parameters.
//
// get_shader_parameter answers the value that was set, or nil (never the shader's default).
// set_shader_parameter with nil removes the parameter; so does an object value that is not a
// texture (a null object included), because the engine stores objects as their render resource
// and such a value has none.

#include <godot_cpp/classes/material.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <utility>
#include <vector>

namespace godot {

class ShaderMaterial : public Material {
	GDEXTENSION_CLASS(ShaderMaterial, Material)

	std::vector<std::pair<StringName, Variant>> parameters;

public:
	void set_shader_parameter(const StringName &p_param, const Variant &p_value);
	Variant get_shader_parameter(const StringName &p_param) const;
};

} // namespace godot
