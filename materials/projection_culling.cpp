/*
 * Decides whether a node is on screen: its local culling bounds are chosen from metadata, moved
 * into world space and tested against a plane list. Refusals answer nil, so a caller must tell
 * them apart from a plain false.
 */
#include "projection_culling.hpp"

#include "metadata.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/object.hpp>

using namespace godot;

namespace ostrel {

// The flag is reset along with the planes, so one PlaneList can be read again. Planes before a
// foreign element stay held and can still prove a box outside.
void PlaneList::read(const Array &p_list) {
	const int64_t count = p_list.size();
	leading.clear();
	leading.reserve(static_cast<size_t>(count));
	complete = true;
	for (int64_t i = 0; i < count; i++) {
		const Variant element = p_list[i];
		if (element.get_type() != Variant::PLANE) {
			complete = false;
			return;
		}
		leading.push_back(element);
	}
}

// An empty list passes.
bool is_plane_list(const Array &p_list) {
	const int64_t count = p_list.size();
	for (int64_t i = 0; i < count; i++) {
		if (p_list[i].get_type() != Variant::PLANE) {
			return false;
		}
	}
	return true;
}

Variant culling_bounds(const Object &p_node, const CullingBoundsNames &p_names) {
	if (p_node.has_meta(p_names.prop)) {
		return p_node.get_meta(p_names.prop);
	}
	if (p_node.has_meta(p_names.character)) {
		return p_node.get_meta(p_names.character);
	}
	const AABB default_bounds(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	return p_node.get_meta(p_names.bounds, default_bounds);
}

Variant prop_onscreen(Node3D *p_node, const Array &p_planes) {
	if (p_node == nullptr || !has_no_script(*p_node)) {
		return Variant();
	}
	PlaneList planes;
	planes.read(p_planes);
	// Judged before visibility, so a hidden node with a malformed list gets nil, not false.
	if (!planes.is_complete()) {
		return Variant();
	}
	// A node outside the scene tree is drawn nowhere, and has no global transform to read.
	if (!p_node->is_visible_in_tree() || !p_node->is_inside_tree()) {
		return false;
	}
	const CullingBoundsNames names{};
	const Variant bounds = culling_bounds(*p_node, names);
	if (bounds.get_type() != Variant::AABB) {
		return Variant();
	}
	const AABB box = world_culling_box(p_node->get_global_transform(), bounds);
	return !box_outside_planes(box, planes.planes());
}

} // namespace ostrel
