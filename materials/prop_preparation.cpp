#include "prop_preparation.hpp"

#include "metadata.hpp"
#include "projection_culling.hpp"
#include "script_containers.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/transform3d.hpp>

using namespace godot;

namespace ostrel {

namespace {

// The record keys, pool entry keys and metadata names of one pass, built once per call.
struct PropKeys {
	const Variant node = String("node");
	const Variant description = String("description");
	const Variant local = String("local");
	const Variant light = String("light");
	const Variant shadow = String("shadow");
	const Variant structural = String("structural");
	const Variant path = String("path");
	const Variant phase = String("phase");
	const Variant angle = String("angle");
	const Variant scale = String("scale");
	const Variant position = String("position");
	const Variant visible = String("visible");
	const Variant seen = String("seen");
	const Variant unique = String("unique");
	const Variant character = String("character");
	const Variant projection = StringName("projection");

	const StringName prop_onscreen = StringName("mirn_prop_onscreen");
	const StringName actor_lighting = StringName("mirn_actor_lighting");
	const StringName local_diffuse = StringName("mirn_local_diffuse");
	const StringName light_pool_state = StringName("mirn_light_pool_state");
	const CullingBoundsNames culling{};

	// Defaults of the description's entries; never written through.
	const Variant no_light = Dictionary();
	const Variant no_projection = Array();
};

// Everything one call shares: its arguments, keys and the plane lists read once.
struct PropPassContext {
	const PropPass &pass;
	const PropKeys keys{};
	PlaneList planes;
	PlaneList shadow_planes;
	bool draw_ids_take_ids = true;
	bool pools_take_ids = true; // the pools are looked up by instance id
	bool pools_take_entries = true; // new pool entries land in them
};

// What a record says of its prop, in either of its two forms.
struct PropDescription {
	Color local;
	Variant light; // a Dictionary, empty when the prop has no light
	bool shadow = true;
	bool structural = false;
	bool projected = false; // the bounds below replace the culling-bounds metadata
	Variant projected_bounds;
};

// Takes the light, shadow and structural flags once their types are checked.
bool take_flags(const Variant &p_light, const Variant &p_shadow, const Variant &p_structural, PropDescription &r_prop) {
	if (p_light.get_type() != Variant::DICTIONARY || p_shadow.get_type() != Variant::BOOL || p_structural.get_type() != Variant::BOOL) {
		return false;
	}
	r_prop.light = p_light;
	r_prop.shadow = p_shadow;
	r_prop.structural = p_structural;
	return true;
}

bool read_local(const PropKeys &p_keys, const Dictionary &p_record, PropDescription &r_prop) {
	const Variant local = p_record.get(p_keys.local, Variant());
	if (local.get_type() != Variant::COLOR) {
		return false;
	}
	r_prop.local = local;
	return true;
}

// The projection form: [bounds, shadow, structural, light].
bool read_projection(const PropKeys &p_keys, const Dictionary &p_record, const Array &p_projection, PropDescription &r_prop) {
	r_prop.projected = true;
	if (!read_local(p_keys, p_record, r_prop)) {
		return false;
	}
	r_prop.projected_bounds = p_projection[0];
	return take_flags(p_projection[3], p_projection[1], p_projection[2], r_prop);
}

// The description form: the record's "description" Dictionary, with defaults for its entries.
bool read_description(const PropKeys &p_keys, const Dictionary &p_record, PropDescription &r_prop) {
	Dictionary description;
	if (!as_text_keyed(p_record.get(p_keys.description, Variant()), description)) {
		return false;
	}
	if (!read_local(p_keys, p_record, r_prop)) {
		return false;
	}
	return take_flags(description.get(p_keys.light, p_keys.no_light), description.get(p_keys.shadow, true), description.get(p_keys.structural, false), r_prop);
}

// The prop's light, shadow and structural flags and its local colour, from the record's
// projection (owned form, when it has four elements) or its description; false when malformed.
bool read_prop(const PropPassContext &p_context, const Dictionary &p_record, PropDescription &r_prop) {
	if (p_context.pass.owned) {
		const Array projection = p_record.get(p_context.keys.projection, p_context.keys.no_projection);
		if (projection.size() == 4) {
			return read_projection(p_context.keys, p_record, projection, r_prop);
		}
	}
	return read_description(p_context.keys, p_record, r_prop);
}

// The pool entry and metadata state a prop with a light updates; false when either is malformed.
bool read_light_state(const PropPassContext &p_context, const Node3D &p_target, const Variant &p_id, const Variant &p_light, Variant &r_pool_entry, Variant &r_state) {
	const PropKeys &keys = p_context.keys;
	Dictionary light;
	if (!as_text_keyed(p_light, light) || !light.has(keys.path) || !p_context.draw_ids_take_ids || !p_context.pools_take_ids) {
		return false;
	}
	r_pool_entry = p_context.pass.pools.get(p_id, Variant());
	if (r_pool_entry.get_type() == Variant::NIL) {
		// A new entry goes into the pools, which must take it.
		if (p_context.pass.pools.has(p_id) || !p_context.pools_take_entries) {
			return false;
		}
	} else if (r_pool_entry.get_type() != Variant::DICTIONARY || !takes_text_entries(r_pool_entry)) {
		return false;
	}
	if (!p_target.has_meta(keys.light_pool_state)) {
		return true;
	}
	r_state = p_target.get_meta(keys.light_pool_state);
	Dictionary state;
	if (!as_text_keyed(r_state, state)) {
		return false;
	}
	return state.has(keys.phase) && state.has(keys.angle) && state.has(keys.scale);
}

// Brings the prop's pool entry up to date, creating it when the pools lack one.
void update_pool_entry(const PropPassContext &p_context, const Variant &p_id, const Variant &p_pool_entry, const Variant &p_state, const Variant &p_light, const Vector3 &p_position, bool p_onscreen) {
	const PropKeys &keys = p_context.keys;
	Dictionary pools = p_context.pass.pools;
	Dictionary entry;
	if (p_pool_entry.get_type() == Variant::DICTIONARY) {
		entry = p_pool_entry;
		if (p_state.get_type() == Variant::DICTIONARY) {
			const Dictionary state = p_state;
			entry[keys.phase] = state.get(keys.phase, Variant());
			entry[keys.angle] = state.get(keys.angle, Variant());
			entry[keys.scale] = state.get(keys.scale, Variant());
		}
	} else {
		if (p_state.get_type() == Variant::DICTIONARY) {
			entry = Dictionary(p_state).duplicate(false);
		} else {
			entry[keys.phase] = 0.0;
			entry[keys.angle] = 0.0;
			entry[keys.scale] = 0.0;
		}
		pools[p_id] = entry;
	}
	entry[keys.position] = p_position;
	entry[keys.path] = Dictionary(p_light).get(keys.path, Variant());
	entry[keys.visible] = p_onscreen;
	entry[keys.seen] = true;
	entry[keys.unique] = false;
	entry[keys.character] = false;
	if (p_context.pass.draw_ids != nullptr) {
		p_context.pass.draw_ids->append(p_id);
	}
}

enum class PropOutcome {
	HANDLED,
	SKIPPED, // the prop is gone
	LEFT_TO_SCRIPT,
};

PropOutcome prepare_prop(const PropPassContext &p_context, const Variant &p_element) {
	const PropPass &pass = p_context.pass;
	const PropKeys &keys = p_context.keys;
	Dictionary record;
	if (!as_text_keyed(p_element, record)) {
		return PropOutcome::LEFT_TO_SCRIPT;
	}
	const WeakRef *weak = Object::cast_to<WeakRef>(live_object(record.get(keys.node, Variant())));
	if (weak == nullptr || !has_no_script(*weak)) {
		return PropOutcome::LEFT_TO_SCRIPT;
	}
	Object *referenced = live_object(weak->get_ref());
	if (referenced == nullptr) {
		return PropOutcome::SKIPPED;
	}
	Node3D *target = Object::cast_to<Node3D>(referenced);
	if (target == nullptr || (!pass.owned && !has_no_script(*target))) {
		return PropOutcome::LEFT_TO_SCRIPT;
	}
	PropDescription prop;
	if (!read_prop(p_context, record, prop)) {
		return PropOutcome::LEFT_TO_SCRIPT;
	}
	if (!target->has_meta(keys.prop_onscreen) || !target->has_meta(keys.actor_lighting) || !target->has_meta(keys.local_diffuse)) {
		return PropOutcome::LEFT_TO_SCRIPT;
	}
	const Variant id = static_cast<int64_t>(target->get_instance_id());
	const bool has_light = prop.light.booleanize();
	Variant pool_entry;
	Variant state;
	if (has_light && !read_light_state(p_context, *target, id, prop.light, pool_entry, state)) {
		return PropOutcome::LEFT_TO_SCRIPT;
	}

	// Only a prop visible in the tree has its box built and tested. A node outside the scene tree
	// has no global transform to read, so one whose transform is needed is left to the script.
	const bool visible = target->is_visible_in_tree();
	if ((visible || has_light) && !target->is_inside_tree()) {
		return PropOutcome::LEFT_TO_SCRIPT;
	}
	bool onscreen = false;
	Vector3 position;
	if (visible) {
		const Variant bounds = prop.projected ? prop.projected_bounds : culling_bounds(*target, keys.culling);
		if (bounds.get_type() != Variant::AABB) {
			return PropOutcome::LEFT_TO_SCRIPT;
		}
		const Transform3D global = target->get_global_transform();
		position = global.origin;
		const AABB box = world_culling_box(global, bounds);
		onscreen = !box_outside_planes(box, p_context.planes.planes());
		// A prop that may cast a shadow into the view is drawn by the script.
		if (pass.shadows && prop.shadow && !box_outside_planes(box, p_context.shadow_planes.planes())) {
			return PropOutcome::LEFT_TO_SCRIPT;
		}
	} else if (has_light) {
		position = target->get_global_position();
	}
	// The record's colour is written only for a prop on screen, into a record that takes it.
	if (onscreen && !takes_text_entries(record)) {
		return PropOutcome::LEFT_TO_SCRIPT;
	}

	target->set_meta(keys.prop_onscreen, onscreen);
	target->set_meta(keys.actor_lighting, true);
	target->set_meta(keys.local_diffuse, prop.local);
	if (onscreen) {
		record[keys.local] = prop.structural ? Color(1, 1, 1, 1) : pass.torch.colour_at(position);
	}
	if (has_light) {
		update_pool_entry(p_context, id, pool_entry, state, prop.light, position, onscreen);
	}
	return PropOutcome::HANDLED;
}

} // namespace

int64_t prepare_props(const PropPass &p_pass) {
	const int64_t count = p_pass.records.size();
	if (p_pass.start < 0 || p_pass.start > count) {
		return count;
	}
	if (!p_pass.torch.has_usable_radius()) {
		return p_pass.start;
	}
	PropPassContext context{ p_pass, PropKeys(), PlaneList(), PlaneList() };
	context.planes.read(p_pass.planes);
	if (!context.planes.is_complete()) {
		return p_pass.start;
	}
	if (p_pass.shadows) {
		context.shadow_planes.read(p_pass.shadow_planes);
		if (!context.shadow_planes.is_complete()) {
			return p_pass.start;
		}
	}
	// Instance ids are 64-bit: a typed Array of anything but ints cannot hold them.
	if (p_pass.draw_ids != nullptr) {
		const int64_t element_type = int64_t(p_pass.draw_ids->get_typed_builtin());
		context.draw_ids_take_ids = !p_pass.draw_ids->is_read_only() && (element_type == Variant::NIL || element_type == Variant::INT);
	}
	const int64_t pool_key_type = int64_t(p_pass.pools.get_typed_key_builtin());
	const int64_t pool_value_type = int64_t(p_pass.pools.get_typed_value_builtin());
	context.pools_take_ids = pool_key_type == Variant::NIL || pool_key_type == Variant::INT;
	context.pools_take_entries = !p_pass.pools.is_read_only() && (pool_value_type == Variant::NIL || pool_value_type == Variant::DICTIONARY);

	for (int64_t i = p_pass.start; i < count; i++) {
		if (prepare_prop(context, p_pass.records[i]) == PropOutcome::LEFT_TO_SCRIPT) {
			return i;
		}
	}
	return count;
}

} // namespace ostrel
