#include "material_walk.hpp"

#include "live_objects.hpp"
#include "metadata.hpp"

#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/packed_color_array.hpp>
#include <godot_cpp/variant/packed_int64_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>

#include <algorithm>

using namespace godot;

namespace ostrel {

namespace {

// Bits of a node's "material_flags": which metadata the walk reads on the node.
enum MaterialFlag : int32_t {
	FLAG_AUXILIARY_RENDER = 1 << 0,
	FLAG_CHARACTER_ONSCREEN = 1 << 1,
	FLAG_RENDER_BAND = 1 << 2,
	FLAG_SFX_PASS = 1 << 3,
	FLAG_ACTOR_LIGHTING = 1 << 4,
	FLAG_LOCAL_DIFFUSE = 1 << 5,
	FLAG_DIFFUSE_SCALE = 1 << 6,
	FLAG_PROP_ONSCREEN = 1 << 7,
};
constexpr int32_t MATERIAL_FLAG_MASK = 0xFF;

// The band of nodes drawn in the effects pass.
constexpr int64_t SFX_PASS_BAND = 100;

// A flag's metadata in one engine call: a missing entry reads as false, which is what nil would
// give, and the default keeps the engine from printing that the entry is missing. (The typed
// reads below take false as well: it is no int, Color or float, as nil is none.)
Variant flag_metadata(const Object &p_node, const StringName &p_name) {
	return p_node.get_meta(p_name, false);
}

bool is_truthy(const Object &p_node, const StringName &p_name) {
	return flag_metadata(p_node, p_name).booleanize();
}

} // namespace

struct OstrelMaterialWalk::MetadataNames {
	const StringName auxiliary_render = StringName("mirn_auxiliary_render");
	const StringName character_onscreen = StringName("mirn_character_onscreen");
	const StringName render_band = StringName("mirn_render_band");
	const StringName sfx_pass = StringName("mirn_sfx_pass");
	const StringName actor_lighting = StringName("mirn_actor_lighting");
	const StringName local_diffuse = StringName("mirn_local_diffuse");
	const StringName diffuse_scale = StringName("mirn_diffuse_scale");
	const StringName prop_onscreen = StringName("mirn_prop_onscreen");
};

void OstrelMaterialWalk::_bind_methods() {
	ClassDB::bind_method(D_METHOD("advance", "bound", "ambient", "debug_unlit"), &OstrelMaterialWalk::advance);
	ClassDB::bind_method(D_METHOD("advance_props", "bound", "ambient", "debug_unlit", "cull_props"), &OstrelMaterialWalk::advance_props);
	ClassDB::bind_method(D_METHOD("current"), &OstrelMaterialWalk::current);
	ClassDB::bind_method(D_METHOD("contexts"), &OstrelMaterialWalk::contexts);
	ClassDB::bind_method(D_METHOD("pending"), &OstrelMaterialWalk::pending);
}

bool OstrelMaterialWalk::load_plan(const Ref<OstrelMaterialBinding> &p_owner, const Dictionary &p_plan, const Dictionary &p_bound, bool p_actor, const Color &p_local, int64_t p_band, bool p_visible_only, double p_ambient, bool p_debug_unlit) {
	const Variant plan_nodes = p_plan.get(String("nodes"), Variant());
	const Variant plan_ends = p_plan.get(String("ends"), Variant());
	const Variant plan_parents = p_plan.get(String("parents"), Variant());
	const Variant plan_flags = p_plan.get(String("material_flags"), Variant());
	if (plan_nodes.get_type() != Variant::ARRAY || plan_ends.get_type() != Variant::PACKED_INT32_ARRAY || plan_parents.get_type() != Variant::PACKED_INT32_ARRAY || plan_flags.get_type() != Variant::PACKED_INT32_ARRAY) {
		return false;
	}
	owner = p_owner;
	nodes = plan_nodes;
	ends = plan_ends;
	parents = plan_parents;
	material_flags = plan_flags;
	const int64_t node_count = nodes.size();
	if (ends.size() != node_count || parents.size() != node_count || material_flags.size() != node_count) {
		return false;
	}
	bound = p_bound;
	actor = p_actor;
	band = p_band;
	visible_only = p_visible_only;
	local = p_local;
	debug_unlit = p_debug_unlit;
	ambient = p_ambient;
	actors.resize(node_count, 0);
	lights.resize(node_count, Color(0, 0, 0, 1));
	bands.resize(node_count, 0);
	return true;
}

int64_t OstrelMaterialWalk::advance(const Dictionary &p_bound, double p_ambient, bool p_debug_unlit) {
	return advance_props(p_bound, p_ambient, p_debug_unlit, false);
}

int64_t OstrelMaterialWalk::advance_props(const Dictionary &p_bound, double p_ambient, bool p_debug_unlit, bool p_cull_props) {
	bound = p_bound;
	ambient = p_ambient;
	debug_unlit = p_debug_unlit;
	const MetadataNames names;
	const int64_t plan_size = ends.size();
	const int32_t *end_of = ends.ptr();
	const int32_t *parent_of = parents.ptr();
	const int32_t *flags_of = material_flags.ptr();

	while (true) {
		const int64_t i = cursor;
		const int64_t node_count = nodes.size();
		if (i >= node_count) {
			return WALK_DONE;
		}
		// The caller grew its node Array past the loaded plan.
		if (i >= plan_size) {
			return WALK_MALFORMED;
		}
		// One cast to the most derived class the walk needs: a mesh node is a Node3D and a Node.
		Object *object = live_object(nodes[i]);
		MeshInstance3D *mesh_node = Object::cast_to<MeshInstance3D>(object);
		Node3D *node3d = mesh_node != nullptr ? mesh_node : Object::cast_to<Node3D>(object);
		Node *node = node3d != nullptr ? node3d : Object::cast_to<Node>(object);
		if (node == nullptr) {
			return WALK_MALFORMED;
		}
		const int64_t parent = parent_of[i];
		const int64_t end = end_of[i];
		if (parent < -1 || parent >= i || end <= i || end > node_count) {
			return WALK_MALFORMED;
		}

		switch (visit(i, parent, flags_of[i] & MATERIAL_FLAG_MASK, *node, node3d, names, p_cull_props)) {
			case Visit::MALFORMED:
				return WALK_MALFORMED;
			case Visit::SKIP_SUBTREE:
				cursor = end;
				continue;
			case Visit::BIND:
				break;
		}

		if (mesh_node != nullptr && mesh_node->get_mesh().is_valid()) {
			if (!owner->try_bind(mesh_node, bound, actors[i] != 0, lights[i], bands[i], ambient, debug_unlit)) {
				return i;
			}
		}
	}
}

// Derives the node's context from its parent's (or the walk's defaults for a root) and its flagged
// metadata, stores it and moves the cursor past the node; or tells the caller to skip its subtree
// or that its metadata is malformed, having changed nothing.
OstrelMaterialWalk::Visit OstrelMaterialWalk::visit(int64_t p_index, int64_t p_parent, int32_t p_flags, const Object &p_node, const Node3D *p_node3d, const MetadataNames &p_names, bool p_cull_props) {
	bool node_actor = p_parent < 0 ? actor : actors[p_parent] != 0;
	Color light = p_parent < 0 ? local : lights[p_parent];
	int64_t node_band = p_parent < 0 ? band : bands[p_parent];

	if ((p_flags & FLAG_AUXILIARY_RENDER) && is_truthy(p_node, p_names.auxiliary_render)) {
		return Visit::SKIP_SUBTREE;
	}
	if (visible_only) {
		// A node that is not a Node3D has no visibility of its own and is never hidden.
		if (p_node3d != nullptr && !p_node3d->is_visible()) {
			return Visit::SKIP_SUBTREE;
		}
	}
	if ((p_flags & FLAG_CHARACTER_ONSCREEN) && !is_truthy(p_node, p_names.character_onscreen)) {
		return Visit::SKIP_SUBTREE;
	}
	if (p_cull_props && (p_flags & FLAG_PROP_ONSCREEN) && !is_truthy(p_node, p_names.prop_onscreen)) {
		return Visit::SKIP_SUBTREE;
	}

	if (p_flags & FLAG_RENDER_BAND) {
		const Variant value = flag_metadata(p_node, p_names.render_band);
		if (value.get_type() != Variant::INT) {
			return Visit::MALFORMED;
		}
		node_band = value;
	}
	if ((p_flags & FLAG_SFX_PASS) && is_truthy(p_node, p_names.sfx_pass)) {
		node_band = SFX_PASS_BAND;
	}
	if (p_flags & FLAG_ACTOR_LIGHTING) {
		node_actor = is_truthy(p_node, p_names.actor_lighting);
	}
	if (p_flags & FLAG_LOCAL_DIFFUSE) {
		const Variant value = flag_metadata(p_node, p_names.local_diffuse);
		if (value.get_type() != Variant::COLOR) {
			return Visit::MALFORMED;
		}
		light = value;
	}
	if (p_flags & FLAG_DIFFUSE_SCALE) {
		const Variant value = flag_metadata(p_node, p_names.diffuse_scale);
		if (value.get_type() != Variant::FLOAT && value.get_type() != Variant::INT) {
			return Visit::MALFORMED;
		}
		const float scale = static_cast<float>(static_cast<double>(value));
		light = Color(light.r * scale, light.g * scale, light.b * scale, light.a * scale);
	}

	actors[p_index] = node_actor ? 1 : 0;
	lights[p_index] = light;
	bands[p_index] = node_band;
	current_index = p_index;
	cursor = p_index + 1;
	return Visit::BIND;
}

Array OstrelMaterialWalk::current() const {
	Array context;
	// The stored contexts cover every node of the plan; the caller may have shrunk its node Array.
	if (current_index < 0 || current_index >= nodes.size()) {
		return context;
	}
	context.append(actors[current_index] != 0);
	context.append(lights[current_index]);
	context.append(bands[current_index]);
	return context;
}

Dictionary OstrelMaterialWalk::contexts() const {
	PackedByteArray actor_flags;
	actor_flags.resize(static_cast<int64_t>(actors.size()));
	std::copy(actors.begin(), actors.end(), actor_flags.ptrw());
	PackedColorArray light_values;
	light_values.resize(static_cast<int64_t>(lights.size()));
	std::copy(lights.begin(), lights.end(), light_values.ptrw());
	PackedInt64Array band_values;
	band_values.resize(static_cast<int64_t>(bands.size()));
	std::copy(bands.begin(), bands.end(), band_values.ptrw());

	Dictionary result;
	result[String("actors")] = actor_flags;
	result[String("lights")] = light_values;
	result[String("bands")] = band_values;
	return result;
}

int64_t OstrelMaterialWalk::pending() const {
	return cursor;
}

} // namespace ostrel
