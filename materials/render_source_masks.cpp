#include "render_source_masks.hpp"

#include "live_objects.hpp"
#include "metadata.hpp"
#include "script_containers.hpp"

#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/variant/utility_functions.hpp>

using namespace godot;

namespace ostrel {

namespace {

bool is_auxiliary(const BindingKeys &p_keys, const Node &p_node) {
	return p_node.get_meta(p_keys.mirn_auxiliary_render, false).booleanize();
}

// Remembers the node's mask the first time it is hidden, then clears it. Answers false, having
// changed nothing, when p_hidden cannot keep the node's entry (a script's const, or typed to
// other keys or values): a mask cleared without its entry could not be restored.
bool hide_render_source(const BindingKeys &p_keys, MeshInstance3D &p_node, Dictionary &p_hidden) {
	const uint32_t mask = p_node.get_layer_mask();
	const Variant id = static_cast<int64_t>(p_node.get_instance_id());
	if (!dictionary_key_fits(p_hidden, id)) {
		return false;
	}
	if (!p_hidden.has(id)) {
		Dictionary entry;
		entry[p_keys.mirror_source] = UtilityFunctions::weakref(&p_node);
		entry[p_keys.mask_layers] = static_cast<int64_t>(mask);
		if (!dictionary_takes(p_hidden, id, entry)) {
			return false;
		}
		p_hidden[id] = entry;
	}
	if (mask != 0) {
		p_node.set_layer_mask(0);
	}
	return true;
}

// Whether the node begins a boundary subtree. A key that a typed Dictionary cannot hold is not in
// it.
bool is_boundary(const Dictionary &p_boundaries, const Node &p_node) {
	const Variant id = static_cast<int64_t>(p_node.get_instance_id());
	return dictionary_key_fits(p_boundaries, id) && p_boundaries.has(id);
}

} // namespace

int64_t mask_render_sources(const BindingKeys &p_keys, const Array &p_nodes, const PackedInt32Array &p_ends, const Dictionary &p_hidden, const Dictionary &p_boundaries, int64_t p_start, bool p_respect_boundaries) {
	const int64_t size = p_nodes.size();
	if (p_start < 0 || p_start > size || p_ends.size() != size) {
		return p_start;
	}
	Dictionary hidden = p_hidden; // the caller's own Dictionary
	int64_t i = p_start;
	while (i < size) {
		Node *node = live_object_of<Node>(p_nodes[i]);
		if (node == nullptr || !has_no_script(*node)) {
			return i;
		}
		// The first node is the part itself, never a boundary.
		const bool skipped = is_auxiliary(p_keys, *node) || (p_respect_boundaries && i >= 1 && is_boundary(p_boundaries, *node));
		if (skipped) {
			const int64_t end = p_ends[i];
			if (end <= i || end > size) {
				return i;
			}
			i = end;
			continue;
		}
		MeshInstance3D *mesh_node = Object::cast_to<MeshInstance3D>(node);
		if (mesh_node != nullptr && mesh_node->get_mesh().is_valid() && !hide_render_source(p_keys, *mesh_node, hidden)) {
			return i;
		}
		i++;
	}
	return size;
}

} // namespace ostrel
