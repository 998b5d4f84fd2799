#pragma once

// The engine's GeometryInstance3D: a drawn instance with a material override, a custom bounding
// box and per-instance shader parameters.
//
// get_instance_shader_parameter answers what was set, or nil (the stand-in has no shaders to take
// defaults from); setting nil removes the parameter.

#include <godot_cpp/classes/material.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/visual_instance3d.hpp>
#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <utility>
#include <vector>

namespace godot {

class GeometryInstance3D : public VisualInstance3D {
	GDEXTENSION_CLASS(GeometryInstance3D, VisualInstance3D)

public:
	void set_material_override(const Ref<Material> &p_material);
	Ref<Material> get_material_override() const;
	void set_custom_aabb(const AABB &p_aabb);
	AABB get_custom_aabb() const;
	void set_instance_shader_parameter(const StringName &p_name, const Variant &p_value);
	Variant get_instance_shader_parameter(const StringName &p_name) const;

private:
	Ref<Material> material_override;
	AABB custom_aabb;
	std::vector<std::pair<StringName, Variant>> instance_shader_parameters;
};

} // namespace godot
