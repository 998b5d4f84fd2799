#include "particle_emitter_scan.hpp"

#include "metadata.hpp"
#include "projection_culling.hpp"
#include "script_containers.hpp"

#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>

using namespace godot;

namespace ostrel {

namespace {

// The metadata names of one scan, built once per call. Absent entries are read with the default
// false, which every test treats as the engine treats a missing entry, and which prints nothing.
struct EmitterNames {
	const StringName auxiliary_render = StringName("mirn_auxiliary_render");
	const StringName ground_emitter = StringName("mirn_ground_emitter");
	const StringName points = StringName("mirn_points");
	const StringName tag_name = StringName("mirn_tag_name");
	const CullingBoundsNames culling{};
	const String particle_prefix = String("PARTICLE");
};

struct ScanContext {
	const EmitterScan &scan;
	const EmitterNames names{};
	PlaneList planes;
	bool may_cull = false;
	Array models;
	bool models_take_nodes = true;
};

// Whether a typed models Array can hold an emitter node: its elements must be objects of the
// class Node3D or of one it derives from.
bool takes_emitter_nodes(const Array &p_models) {
	if (p_models.is_read_only()) {
		return false;
	}
	if (!p_models.is_typed()) {
		return true;
	}
	if (p_models.get_typed_builtin() != Variant::OBJECT) {
		return false;
	}
	const StringName element_class = p_models.get_typed_class_name();
	return element_class == StringName("Node3D") || element_class == StringName("Node") || element_class == StringName("Object");
}

enum class Visit {
	CHILDREN, // go on with the node's first child
	PASS_OVER, // jump past the node's subtree
	LEFT_TO_SCRIPT,
};

bool is_truthy(const Object &p_node, const StringName &p_name) {
	return p_node.get_meta(p_name, false).booleanize();
}

// Whether the tags mark their owner as an emitter; false in r_readable when a tag is malformed.
// Every tag is examined, also after a match.
bool tags_mark_emitter(const ScanContext &p_context, const Variant &p_tags, bool &r_readable) {
	r_readable = false;
	if (p_tags.get_type() != Variant::ARRAY) {
		return false;
	}
	const Array tags = p_tags;
	bool marked = false;
	const int64_t count = tags.size();
	for (int64_t i = 0; i < count; i++) {
		const Node *tag = Object::cast_to<Node>(live_object(tags[i]));
		if (tag == nullptr || !has_no_script(*tag)) {
			return false;
		}
		const Variant name = tag->get_meta(p_context.names.tag_name, false);
		if (name.get_type() != Variant::STRING && name.get_type() != Variant::STRING_NAME) {
			return false;
		}
		marked = marked || String(name).to_upper().begins_with(p_context.names.particle_prefix);
	}
	r_readable = true;
	return marked;
}

// Whether a flagged emitter lies not wholly outside the view; false in r_readable when it cannot
// be tested.
bool emitter_in_view(const ScanContext &p_context, const Node3D &p_emitter, bool &r_readable) {
	r_readable = false;
	// A node outside the scene tree has no global transform to read.
	if (!p_context.may_cull || !p_emitter.is_inside_tree()) {
		return false;
	}
	const Variant bounds = culling_bounds(p_emitter, p_context.names.culling);
	if (bounds.get_type() != Variant::AABB) {
		return false;
	}
	r_readable = true;
	return !box_outside_planes(world_culling_box(p_emitter.get_global_transform(), bounds), p_context.planes.planes());
}

Visit visit(ScanContext &p_context, int64_t p_index, int32_t p_flags) {
	const EmitterNames &names = p_context.names;
	const Node *node = Object::cast_to<Node>(live_object(p_context.scan.nodes[p_index]));
	if (node == nullptr || !has_no_script(*node)) {
		return Visit::LEFT_TO_SCRIPT;
	}
	const Node3D *node_3d = Object::cast_to<Node3D>(node);
	if ((p_flags & EMITTER_AUXILIARY_CHECK) && is_truthy(*node, names.auxiliary_render)) {
		return Visit::PASS_OVER;
	}
	if ((p_flags & EMITTER_GROUND_CHECK) && is_truthy(*node, names.ground_emitter)) {
		return Visit::PASS_OVER;
	}
	if (node_3d != nullptr && !node_3d->is_visible_in_tree()) {
		return Visit::PASS_OVER;
	}

	bool emitter = false;
	if (p_flags & EMITTER_POINTS_CHECK) {
		const Variant points = node->get_meta(names.points, false);
		if (points.get_type() != Variant::ARRAY) {
			return Visit::LEFT_TO_SCRIPT;
		}
		emitter = !Array(points).is_empty();
	}
	bool readable = false;
	const bool tagged = tags_mark_emitter(p_context, p_context.scan.tags[p_index], readable);
	if (!readable) {
		return Visit::LEFT_TO_SCRIPT;
	}
	emitter = emitter || tagged;
	if (node_3d == nullptr || !emitter) {
		return Visit::CHILDREN;
	}
	if (p_flags & EMITTER_CULL_CHECK) {
		const bool in_view = emitter_in_view(p_context, *node_3d, readable);
		if (!readable) {
			return Visit::LEFT_TO_SCRIPT;
		}
		if (!in_view) {
			return Visit::CHILDREN;
		}
	}
	if (!p_context.models_take_nodes) {
		return Visit::LEFT_TO_SCRIPT;
	}
	p_context.models.append(node_3d);
	return Visit::CHILDREN;
}

} // namespace

int64_t scan_particle_emitters(const EmitterScan &p_scan) {
	const int64_t count = p_scan.nodes.size();
	if (p_scan.start < 0 || p_scan.start > count || p_scan.ends.size() != count || p_scan.flags.size() != count || p_scan.tags.size() != count) {
		return p_scan.start;
	}
	ScanContext context{ p_scan, EmitterNames(), PlaneList(), false, p_scan.models, takes_emitter_nodes(p_scan.models) };
	context.planes.read(p_scan.planes);
	context.may_cull = p_scan.standard_projection && context.planes.is_complete();

	const int32_t *ends = p_scan.ends.ptr();
	const int32_t *flags = p_scan.flags.ptr();
	int64_t i = p_scan.start;
	while (i < count) {
		const int64_t end = ends[i];
		if (end <= i || end > count) {
			return i;
		}
		if (!(flags[i] & EMITTER_CANDIDATE)) {
			i = end;
			continue;
		}
		switch (visit(context, i, flags[i])) {
			case Visit::CHILDREN:
				i++;
				break;
			case Visit::PASS_OVER:
				i = end;
				break;
			case Visit::LEFT_TO_SCRIPT:
				return i;
		}
	}
	return i;
}

} // namespace ostrel
