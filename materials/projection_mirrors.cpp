#include "projection_mirrors.hpp"

#include "mirror_records.hpp"
#include "script_containers.hpp"
#include "scene_values.hpp"

#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <optional>

using namespace godot;

namespace ostrel {

namespace {

// A start the pass cannot begin at.
bool is_outside(int64_t p_start, int64_t p_size) {
	return p_start < 0 || p_start > p_size;
}

bool is_marked_recipe(const BindingKeys &p_keys, const Object &p_node) {
	return p_node.has_meta(p_keys.ostrel_recipe_base);
}

bool has_connections(const Object &p_object, const StringName &p_signal) {
	return !p_object.get_signal_connection_list(p_signal).is_empty();
}

// A global transform is only defined inside the scene tree (outside it the engine prints an error
// and answers the identity), so a pair with a node outside the tree is left to the script.
bool both_inside_tree(const Node &p_a, const Node &p_b) {
	return p_a.is_inside_tree() && p_b.is_inside_tree();
}

// The record's source when it is a live, unscripted WeakRef; else null.
Ref<WeakRef> unscripted_source(const BindingKeys &p_keys, const Dictionary &p_record) {
	Ref<WeakRef> source = mirror_source(p_record, p_keys.mirror_source);
	return source.is_valid() && has_no_script(*source.ptr()) ? source : Ref<WeakRef>();
}

// A pair the sync passes leave to the script: a scripted target, a recipe base or a skinned node
// on either side, or a node outside the tree.
bool is_unusual_pair(const BindingKeys &p_keys, const MeshInstance3D &p_target, const MeshInstance3D &p_copy) {
	return !has_no_script(p_target) || is_marked_recipe(p_keys, p_target) || is_marked_recipe(p_keys, p_copy) || is_skinned(p_target) || is_skinned(p_copy) || !both_inside_tree(p_target, p_copy);
}

// What a sync pass does after one record.
enum class Step {
	NEXT,
	REFUSE,
};

// Reads the target of the record's source into r_target, holding the source in r_source while
// the caller works on the record. Answers the step when the record ends here: a source that is
// not a live, unscripted WeakRef refuses it, and a target that is freed or not a mesh instance
// hides the copy.
std::optional<Step> read_target(const BindingKeys &p_keys, const Dictionary &p_record, MeshInstance3D &p_copy, Ref<WeakRef> &r_source, MeshInstance3D *&r_target) {
	r_source = unscripted_source(p_keys, p_record);
	if (r_source.is_null()) {
		return Step::REFUSE;
	}
	r_target = Object::cast_to<MeshInstance3D>(weak_target(*r_source.ptr()));
	if (r_target == nullptr) {
		p_copy.hide();
		return Step::NEXT;
	}
	return std::nullopt;
}

// Runs p_sync_record over the records from p_start, each one a mirror record; answers the index
// of the first record refused, or the size.
template <class SyncRecord>
int64_t sync_records(const Array &p_records, const Variant &p_text_key, int64_t p_start, SyncRecord &&p_sync_record) {
	const int64_t size = p_records.size();
	if (is_outside(p_start, size)) {
		return size;
	}
	for (int64_t i = p_start; i < size; i++) {
		Dictionary record;
		if (!read_mirror_record(p_records[i], p_text_key, record) || p_sync_record(record) == Step::REFUSE) {
			return i;
		}
	}
	return size;
}

Step sync_projection_record(const BindingKeys &p_keys, const Dictionary &p_record, bool p_casters) {
	MeshInstance3D *copy = mirror_copy(p_record, p_keys.mirror_copy);
	if (copy == nullptr || !has_no_script(*copy)) {
		return Step::REFUSE;
	}
	if (!copy->is_visible()) {
		return Step::NEXT;
	}
	Ref<WeakRef> source;
	MeshInstance3D *target = nullptr;
	if (const std::optional<Step> step = read_target(p_keys, p_record, *copy, source, target)) {
		return *step;
	}
	if (is_unusual_pair(p_keys, *target, *copy)) {
		return Step::REFUSE;
	}
	const Ref<Mesh> mesh = target->get_mesh();
	if (copy->get_mesh() != mesh) {
		copy->set_mesh(mesh);
	}
	const Transform3D transform = target->get_global_transform();
	if (!transforms_equal(copy->get_global_transform(), transform)) {
		copy->set_global_transform(transform);
	}
	if (p_casters && !target->is_visible_in_tree()) {
		copy->hide();
	}
	return Step::NEXT;
}

// The names the depth pass uses, built once per call.
struct DepthPassNames {
	const ExactMeshInstanceClass is_exact_mesh_instance{};
	const StringName property_list_changed = StringName("property_list_changed");
	const StringName visibility_changed = StringName("visibility_changed");
};

Step sync_world_depth_record(const BindingKeys &p_keys, const Dictionary &p_record, const DepthPassNames &p_names) {
	MeshInstance3D *copy = mirror_copy(p_record, p_keys.mirror_copy);
	if (copy == nullptr || !has_no_script(*copy) || !p_names.is_exact_mesh_instance(*copy)) {
		return Step::REFUSE;
	}
	Ref<WeakRef> source;
	MeshInstance3D *target = nullptr;
	if (const std::optional<Step> step = read_target(p_keys, p_record, *copy, source, target)) {
		return *step;
	}
	if (!p_names.is_exact_mesh_instance(*target) || is_unusual_pair(p_keys, *target, *copy)) {
		return Step::REFUSE;
	}
	const Ref<Mesh> mesh = target->get_mesh();
	if (mesh.is_valid() && !has_no_script(*mesh.ptr())) {
		return Step::REFUSE;
	}

	const bool mesh_differs = copy->get_mesh() != mesh;
	const Transform3D transform = target->get_global_transform();
	const bool transform_differs = !transforms_equal(copy->get_global_transform(), transform);
	const bool visible = target->is_visible_in_tree();
	const bool visibility_differs = visible != copy->is_visible();
	// A change would reach the copy's children or the scripts connected to it.
	if ((mesh_differs || transform_differs || visibility_differs) && copy->get_child_count(true) > 0) {
		return Step::REFUSE;
	}
	if ((mesh_differs && has_connections(*copy, p_names.property_list_changed)) || (visibility_differs && has_connections(*copy, p_names.visibility_changed))) {
		return Step::REFUSE;
	}

	if (mesh_differs) {
		copy->set_mesh(mesh);
	}
	if (transform_differs) {
		copy->set_global_transform(transform);
	}
	if (visibility_differs) {
		copy->set_visible(visible);
	}
	return Step::NEXT;
}

} // namespace

int64_t sync_projection(const BindingKeys &p_keys, const Array &p_records, bool p_casters, int64_t p_start) {
	return sync_records(p_records, p_keys.mirror_copy, p_start, [&](const Dictionary &p_record) { return sync_projection_record(p_keys, p_record, p_casters); });
}

int64_t sync_world_depth(const BindingKeys &p_keys, const Array &p_records, int64_t p_start) {
	const DepthPassNames names{};
	return sync_records(p_records, p_keys.mirror_copy, p_start, [&](const Dictionary &p_record) { return sync_world_depth_record(p_keys, p_record, names); });
}

int64_t finish_projection_casters(const BindingKeys &p_keys, const Dictionary &p_records, const Dictionary &p_touched, const Array &p_keys_to_visit, int64_t p_start) {
	const int64_t size = p_keys_to_visit.size();
	if (is_outside(p_start, size)) {
		return size;
	}
	const StringName visibility_changed("visibility_changed");
	Dictionary records = p_records; // the caller's own Dictionary
	for (int64_t i = p_start; i < size; i++) {
		const Variant &key = p_keys_to_visit[i];
		// A key that a typed Dictionary cannot hold is not in it.
		if (dictionary_key_fits(p_touched, key) && p_touched.has(key)) {
			continue;
		}
		Dictionary record;
		if (!dictionary_key_fits(records, key) || !read_mirror_record(records.get(key, Variant()), p_keys.mirror_copy, record)) {
			return i;
		}
		MeshInstance3D *copy = mirror_copy(record, p_keys.mirror_copy);
		const Ref<WeakRef> source = unscripted_source(p_keys, record);
		if (copy == nullptr || !has_no_script(*copy) || source.is_null()) {
			return i;
		}
		Object *target_object = weak_target(*source.ptr());
		MeshInstance3D *target = Object::cast_to<MeshInstance3D>(target_object);
		if (target_object != nullptr && (target == nullptr || !has_no_script(*target))) {
			return i;
		}
		if (copy->is_visible() && has_connections(*copy, visibility_changed)) {
			return i;
		}
		// A copy is freed only with its record erased: a read-only table (a script's const) is
		// left to the script.
		const bool source_gone = target == nullptr || !target->is_inside_tree() || target->get_mesh().is_null();
		if (source_gone && records.is_read_only()) {
			return i;
		}
		copy->hide();
		if (source_gone) {
			copy->queue_free();
			records.erase(key);
		}
	}
	return size;
}

} // namespace ostrel
