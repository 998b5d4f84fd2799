// The stand-in's resource classes: Resource, Material, ShaderMaterial, Mesh, ArrayMesh, Skin,
// Texture, Texture2D and Script.

#include "named_values.hpp"
#include <stand_in/engine_calls.hpp>

#include <godot_cpp/classes/array_mesh.hpp>
#include <godot_cpp/classes/material.hpp>
#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/resource.hpp>
#include <godot_cpp/classes/script.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/classes/skin.hpp>
#include <godot_cpp/classes/texture.hpp>
#include <godot_cpp/classes/texture2d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <stand_in/engine_writes.hpp>


namespace godot {

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Resource);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Material);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(ShaderMaterial);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Mesh);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(ArrayMesh);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Skin);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Texture);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Texture2D);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Script);

namespace {

// The std::string copies the bytes before the temporary UTF-8 buffer is destroyed at the end of
// the statement, so the result does not depend on the name's lifetime.
std::string name_text(const StringName &p_name) {
	return String(p_name).utf8().get_data();
}

// The engine keeps an object parameter as the object's render resource; only textures have one.
bool has_render_resource(const Variant &p_value) {
	return p_value.get_type() == Variant::OBJECT && Object::cast_to<Texture>(p_value.get_validated_object()) != nullptr;
}

} // namespace

// Every call is recorded as a write under the parameter's name, before the value is examined, so a
// call that passes a nil or a non-texture object is recorded too.
void ShaderMaterial::set_shader_parameter(const StringName &p_param, const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::record_engine_write(get_instance_id(), "shader_parameter", name_text(p_param));
	// Only object values are tested. A number or a colour goes on unchanged, a Texture2D passes as
	// a Texture, and a Material is replaced by a nil Variant.
	const bool erases = p_value.get_type() == Variant::OBJECT && !has_render_resource(p_value);
	stand_in::internal::store_named_value(parameters, p_param, erases ? Variant() : p_value);
}

Variant ShaderMaterial::get_shader_parameter(const StringName &p_param) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	return stand_in::internal::find_named_value(parameters, p_param);
}

// The material list doubles as the surface list: it has one slot per surface, so its size is the
// surface count.
int32_t Mesh::get_surface_count() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return static_cast<int32_t>(surface_materials.size());
}

void Mesh::surface_set_material(int32_t p_surf_idx, const Ref<Material> &p_material) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// The check comes before the record, so a refused index leaves neither a recorded write nor a
	// changed slot. With two surfaces, 0 and 1 pass and 2 is refused.
	ERR_FAIL_INDEX(p_surf_idx, get_surface_count());
	stand_in::record_engine_write(get_instance_id(), "surface_material");
	surface_materials[size_t(p_surf_idx)] = p_material;
}

Ref<Material> Mesh::surface_get_material(int32_t p_surf_idx) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	// A bad index gives an empty reference, the same answer as for a surface that has no material
	// yet.
	ERR_FAIL_INDEX_V(p_surf_idx, get_surface_count(), Ref<Material>());
	return _engine_call.answer(surface_materials[size_t(p_surf_idx)]);
}

void ArrayMesh::add_surface_from_arrays(Mesh::PrimitiveType p_primitive, const Array &p_arrays) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	(void)p_primitive;
	// Only the length of the array is checked, and its contents are not read. That is why
	// mesh_with_surfaces can pass an array that was merely resized.
	ERR_FAIL_COND(p_arrays.size() != Mesh::ARRAY_MAX);
	// The empty reference is the new surface's slot, which makes its index valid for
	// surface_set_material.
	surface_materials.push_back(Ref<Material>());
}

void ArrayMesh::clear_surfaces() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	surface_materials.clear();
}

} // namespace godot
