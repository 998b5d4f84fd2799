#pragma once

// Small scenes for the binding's tests: mesh nodes whose surfaces carry materials of the kind the
// fast path binds, the caller's binding entries, and the expected six-slot parameter cache.

#include <godot_cpp/classes/array_mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/script.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/vector4.hpp>
#include <stand_in/engine_log.hpp>
#include <stand_in/engine_writes.hpp>
#include <stand_in/scene.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace materials_test {

using namespace godot;

using stand_in::mesh_with_surfaces;

// A mesh node class that another extension derives from the engine's.
class DerivedMeshInstance : public MeshInstance3D {
	GDCLASS(DerivedMeshInstance, MeshInstance3D)

protected:
	static void _bind_methods() {}
};

// A material the fast path accepts in band 0: a named kind and a source-material Dictionary.
inline Ref<ShaderMaterial> bindable_material() {
	Ref<ShaderMaterial> material = memnew(ShaderMaterial);
	material->set_meta("mirn_base_kind", String("opaque"));
	material->set_meta("mirn_source_material", Dictionary());
	return material;
}

// A mesh node (of class T) whose every surface has its own bindable material.
template <class T = MeshInstance3D>
T *bindable_mesh_node(int p_surfaces) {
	T *node = memnew(T);
	const Ref<ArrayMesh> mesh = mesh_with_surfaces(p_surfaces);
	for (int surface = 0; surface < p_surfaces; surface++) {
		mesh->surface_set_material(surface, bindable_material());
	}
	node->set_mesh(mesh);
	return node;
}

inline Ref<ShaderMaterial> surface_material(MeshInstance3D *p_node, int p_surface) {
	return Ref<ShaderMaterial>(p_node->get_mesh()->surface_get_material(p_surface));
}

inline Array nil_cache() {
	Array cache;
	cache.resize(6);
	return cache;
}

// The six values the binding writes: lit, actor, local diffuse (alpha replaced by 1), ambient,
// the encoded-target flag (always true) and debug-unlit.
inline Array expected_cache(bool p_lit, bool p_actor, const Color &p_local, double p_ambient, bool p_debug_unlit) {
	Array cache;
	cache.append(p_lit);
	cache.append(p_actor);
	cache.append(Vector4(p_local.r, p_local.g, p_local.b, 1.0f));
	cache.append(p_ambient);
	cache.append(true);
	cache.append(p_debug_unlit);
	return cache;
}

// Adds the node's entry to bound, holding p_cache as its "parameters"; answers the entry.
inline Dictionary add_entry(Dictionary &p_bound, const Object *p_node, const Array &p_cache) {
	Dictionary entry;
	entry[String("parameters")] = p_cache;
	p_bound[int64_t(p_node->get_instance_id())] = entry;
	return entry;
}

inline Array cache_of(const Dictionary &p_entry) {
	return p_entry.get(String("parameters"), Variant());
}

// Whether two Array handles share one Array (a write through one is seen through the other).
inline bool same_array(Array p_a, const Array &p_b) {
	const int64_t size = p_b.size();
	p_a.append(Variant());
	const bool shared = p_b.size() == size + 1;
	p_a.resize(size);
	return shared;
}

// The instance shader parameters written to p_node since the last clear, in order.
inline std::vector<std::string> parameter_writes(const Object *p_node) {
	std::vector<std::string> names;
	for (const stand_in::EngineWrite &write : stand_in::engine_writes()) {
		if (write.object_id == p_node->get_instance_id() && write.property == "instance_shader_parameter") {
			names.push_back(write.name);
		}
	}
	return names;
}

inline void attach_script(Object *p_object) {
	const Ref<Script> script = memnew(Script);
	p_object->set_script(script);
}

// Fails the running test for every engine error printed since the last clear.
inline void expect_no_engine_messages() {
	for (const stand_in::EngineMessage &message : stand_in::engine_messages()) {
		ADD_FAILURE() << "engine printed: " << message.text;
	}
}

} // namespace materials_test
