#pragma once

// The engine's MeshInstance3D: draws a mesh, optionally skinned, with per-surface override
// materials.
//
// The active material of a surface is the material override when one is set; else none when the
// node has no mesh or the mesh no surfaces; else the surface's override material when set; else
// the mesh's own material of that surface.

#include <godot_cpp/classes/geometry_instance3d.hpp>
#include <godot_cpp/classes/material.hpp>
#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/skin.hpp>

#include <cstdint>
#include <vector>

namespace godot {

class MeshInstance3D : public GeometryInstance3D {
	GDEXTENSION_CLASS(MeshInstance3D, GeometryInstance3D)

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const;
	void set_skin(const Ref<Skin> &p_skin);
	Ref<Skin> get_skin() const;

	int32_t get_surface_override_material_count() const;
	void set_surface_override_material(int32_t p_surface, const Ref<Material> &p_material);
	Ref<Material> get_surface_override_material(int32_t p_surface) const;
	Ref<Material> get_active_material(int32_t p_surface) const;

private:
	Ref<Mesh> mesh;
	Ref<Skin> skin;
	std::vector<Ref<Material>> surface_override_materials;
};

} // namespace godot
