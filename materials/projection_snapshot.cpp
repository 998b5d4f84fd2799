/*
 * Checks projection copies against their source meshes, then lets later calls ask whether those
 * sources have stayed the same. The first step compares each record's copy with its source and
 * stops at the first mismatch. Capture then stores instance ids and a transform per source,
 * relying on that check having passed. Validation looks the ids up again and repeats the
 * source-side tests, without touching the records or the copies.
 */
#include "projection_snapshot.hpp"

#include "mirror_records.hpp"
#include "scene_values.hpp"

#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/string.hpp>

using namespace godot;

namespace ostrel {

namespace {

// A source the projection pass mirrors: unscripted, unskinned and not a recipe base.
bool is_plain_source(const MeshInstance3D &p_node, const StringName &p_recipe_mark) {
	return has_no_script(p_node) && !is_skinned(p_node) && !p_node.has_meta(p_recipe_mark);
}

// A null mesh passes here, so a source and a copy that both lack one can still match; capture and
// validation refuse null themselves.
bool has_plain_mesh(const Ref<Mesh> &p_mesh) {
	return p_mesh.is_null() || has_no_script(*p_mesh.ptr());
}

bool chunk_matches(const BindingKeys &p_keys, const Variant &p_element) {
	Dictionary record;
	if (!read_mirror_record(p_element, p_keys.mirror_source, record)) {
		return false;
	}
	const Ref<WeakRef> source = mirror_source(record, p_keys.mirror_source);
	if (source.is_null() || !has_no_script(*source.ptr())) {
		return false;
	}
	const MeshInstance3D *target = Object::cast_to<MeshInstance3D>(weak_target(*source.ptr()));
	const MeshInstance3D *copy = mirror_copy(record, p_keys.mirror_copy);
	if (target == nullptr || copy == nullptr || !has_no_script(*target) || !has_no_script(*copy)) {
		return false;
	}
	if (is_skinned(*target) || target->has_meta(p_keys.ostrel_recipe_base)) {
		return false;
	}
	const Ref<Mesh> mesh = target->get_mesh();
	// Global transforms exist only inside the scene tree.
	if (copy->get_mesh() != mesh || !target->is_inside_tree() || !copy->is_inside_tree()) {
		return false;
	}
	return transforms_equal(target->get_global_transform(), copy->get_global_transform()) && has_plain_mesh(mesh);
}

} // namespace

// An empty array matches, since no record can fail.
bool projection_chunks_match(const BindingKeys &p_keys, const Array &p_records) {
	const int64_t size = p_records.size();
	for (int64_t i = 0; i < size; i++) {
		if (!chunk_matches(p_keys, p_records[i])) {
			return false;
		}
	}
	return true;
}

// Only valid() is bound, so scripts can test a snapshot but cannot fill it.
void OstrelProjectionSnapshot::_bind_methods() {
	ClassDB::bind_method(D_METHOD("valid"), &OstrelProjectionSnapshot::valid);
}

// Appends to sources without clearing them. If the third record fails, the first two states stay,
// so only a true answer means that valid() covers every record.
bool OstrelProjectionSnapshot::capture_sources(const Array &p_records) {
	const Variant source_key = String("source");
	const int64_t size = p_records.size();
	for (int64_t i = 0; i < size; i++) {
		const Dictionary record = p_records[i];
		const Ref<WeakRef> source = mirror_source(record, source_key);
		const MeshInstance3D *target = source.is_valid() ? Object::cast_to<MeshInstance3D>(weak_target(*source.ptr())) : nullptr;
		if (target == nullptr) {
			return false;
		}
		const Ref<Mesh> mesh = target->get_mesh();
		if (mesh.is_null()) {
			return false;
		}
		// Ids hold no reference, so a snapshot keeps neither node nor mesh alive.
		sources.push_back(SourceState{ target->get_instance_id(), mesh->get_instance_id(), target->get_global_transform() });
	}
	return true;
}

bool OstrelProjectionSnapshot::valid() const {
	static const StringName recipe_mark("ostrel_recipe_base");
	for (const SourceState &state : sources) {
		const MeshInstance3D *node = Object::cast_to<MeshInstance3D>(ObjectDB::get_instance(state.source_id));
		if (node == nullptr || !is_plain_source(*node, recipe_mark)) {
			return false;
		}
		const Ref<Mesh> mesh = node->get_mesh();
		// Compares identity, not content: an equal but different mesh fails, while an edit inside
		// the same mesh goes unnoticed.
		if (mesh.is_null() || !has_plain_mesh(mesh) || mesh->get_instance_id() != state.mesh_id) {
			return false;
		}
		// A source taken out of the scene tree has no global transform to compare.
		if (!node->is_inside_tree() || !transforms_equal(node->get_global_transform(), state.transform)) {
			return false;
		}
	}
	return true;
}

} // namespace ostrel
