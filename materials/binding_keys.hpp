#pragma once

// The binding's key table: every metadata key, property name, shader parameter name and record
// Dictionary key that the binding's per-frame operations use, built once per binding.
//
// Names the engine API takes as names (metadata keys, property names, shader parameter names) are
// interned StringNames; Dictionary keys are String values already wrapped in a Variant, so a lookup
// converts nothing. The table below is the one source of the members, their order and their text:
// members are constructed top to bottom when a binding is made and destroyed bottom to top.

#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

// OSTREL_BINDING_KEYS(NAME, TEXT): NAME(member, "text") declares a StringName key, TEXT(member,
// "text") a String key held in a Variant.
#define OSTREL_BINDING_KEYS(NAME, TEXT) \
	/* character resource properties */ \
	NAME(mana, "mana") \
	NAME(stamina, "stamina") \
	NAME(base_max_mana, "base_max_mana") \
	NAME(base_max_stamina, "base_max_stamina") \
	NAME(effect_values, "effect_values") \
	NAME(running, "running") \
	NAME(pathing, "pathing") \
	/* character resource effects */ \
	TEXT(effect_percent_mana, "PERCENTMANA") \
	TEXT(effect_mana, "MANA") \
	TEXT(effect_mana_recharge, "MANARECHARGE") \
	TEXT(effect_percent_stamina, "PERCENTSTAMINA") \
	TEXT(effect_stamina, "STAMINA") \
	TEXT(effect_stamina_recharge, "STAMINARECHARGE") \
	/* pose record */ \
	TEXT(pose_last, "last") \
	TEXT(pose_views, "views") \
	TEXT(pose_view, "view") \
	TEXT(pose_bounds, "bounds") \
	/* material metadata */ \
	NAME(mirn_base_kind, "mirn_base_kind") \
	NAME(mirn_render_band, "mirn_render_band") \
	NAME(mirn_source_material, "mirn_source_material") \
	NAME(mirn_encoded_capable, "mirn_encoded_capable") \
	NAME(source_encoded_target, "source_encoded_target") \
	/* binding entry */ \
	TEXT(parameters, "parameters") \
	TEXT(default_lit, "default_lit") \
	/* instance shader parameters, in the slot order of the instance parameter cache */ \
	NAME(source_lit, "source_lit") \
	NAME(source_actor, "source_actor") \
	NAME(local_diffuse, "local_diffuse") \
	NAME(scene_ambient, "scene_ambient") \
	NAME(encoded_target, "encoded_target") \
	NAME(debug_unlit, "debug_unlit") \
	/* mirror records */ \
	TEXT(mirror_source, "source") \
	TEXT(mirror_copy, "copy") \
	/* command records */ \
	TEXT(command_material, "material") \
	TEXT(command_backing, "backing") \
	TEXT(command_layer, "layer") \
	TEXT(command_order, "order") \
	/* scene shadow */ \
	NAME(mirn_source_shadow_texture, "mirn_source_shadow_texture") \
	NAME(scene_shadow_image, "scene_shadow_image") \
	NAME(has_scene_shadow, "has_scene_shadow") \
	NAME(last_frame, "last_frame") \
	/* render mask metadata */ \
	NAME(mirn_auxiliary_render, "mirn_auxiliary_render") \
	/* render mask record */ \
	TEXT(mask_layers, "layers") \
	/* prepared draws */ \
	TEXT(prepared_draws, "prepared_draws") \
	TEXT(draw_summary, "summary") \
	TEXT(draw_mesh, "mesh") \
	TEXT(draw_depth, "depth") \
	TEXT(draw_blend, "blend") \
	TEXT(draw_priority, "priority") \
	/* recipe mark */ \
	NAME(ostrel_recipe_base, "ostrel_recipe_base") \
	/* particle definition */ \
	TEXT(min_starting_opacity, "MIN_STARTING_OPACITY") \
	TEXT(max_starting_opacity, "MAX_STARTING_OPACITY") \
	TEXT(min_animation_lifetime, "MIN_ANIMATION_LIFETIME") \
	TEXT(max_animation_lifetime, "MAX_ANIMATION_LIFETIME") \
	TEXT(min_starting_frame, "MIN_STARTING_FRAME") \
	TEXT(max_starting_frame, "MAX_STARTING_FRAME") \
	TEXT(min_rotation_speed, "MIN_ROTATION_SPEED") \
	TEXT(max_rotation_speed, "MAX_ROTATION_SPEED") \
	TEXT(min_starting_zorientation, "MIN_STARTING_ZORIENTATION") \
	TEXT(max_starting_zorientation, "MAX_STARTING_ZORIENTATION") \
	TEXT(min_lifetime, "MIN_LIFETIME") \
	TEXT(max_lifetime, "MAX_LIFETIME") \
	TEXT(min_starting_scale, "MIN_STARTING_SCALE") \
	TEXT(max_starting_scale, "MAX_STARTING_SCALE") \
	TEXT(min_starting_offset, "MIN_STARTING_OFFSET") \
	TEXT(max_starting_offset, "MAX_STARTING_OFFSET") \
	TEXT(min_starting_velocity, "MIN_STARTING_VELOCITY") \
	TEXT(max_starting_velocity, "MAX_STARTING_VELOCITY") \
	TEXT(gravity, "GRAVITY") \
	/* particle state */ \
	TEXT(particle_position, "position") \
	TEXT(particle_velocity, "velocity") \
	TEXT(particle_scale, "scale") \
	TEXT(particle_life, "life") \
	TEXT(particle_maximum, "maximum") \
	TEXT(particle_rotation, "rotation") \
	TEXT(particle_spin, "spin") \
	TEXT(particle_frame, "frame") \
	TEXT(particle_cycles, "cycles") \
	TEXT(particle_opacity, "opacity") \
	TEXT(particle_loops, "loops") \
	TEXT(particle_moving, "moving") \
	/* particle flag */ \
	NAME(blood_effect, "blood_effect")

namespace ostrel {

struct BindingKeys {
#define OSTREL_NAME_KEY(m_member, m_text) const godot::StringName m_member = godot::StringName(m_text);
#define OSTREL_TEXT_KEY(m_member, m_text) const godot::Variant m_member = godot::Variant(godot::String(m_text));
	OSTREL_BINDING_KEYS(OSTREL_NAME_KEY, OSTREL_TEXT_KEY)
#undef OSTREL_NAME_KEY
#undef OSTREL_TEXT_KEY

	// Visits every key in table order: p_visit(text, key) with key a StringName or a Variant.
	template <class Visitor>
	void for_each(Visitor &&p_visit) const {
#define OSTREL_VISIT_KEY(m_member, m_text) p_visit(m_text, m_member);
		OSTREL_BINDING_KEYS(OSTREL_VISIT_KEY, OSTREL_VISIT_KEY)
#undef OSTREL_VISIT_KEY
	}
};

// The six instance shader parameters, in the slot order of the instance parameter cache.
inline constexpr int INSTANCE_PARAMETER_COUNT = 6;
inline constexpr const godot::StringName BindingKeys::*INSTANCE_PARAMETERS[INSTANCE_PARAMETER_COUNT] = {
	&BindingKeys::source_lit,
	&BindingKeys::source_actor,
	&BindingKeys::local_diffuse,
	&BindingKeys::scene_ambient,
	&BindingKeys::encoded_target,
	&BindingKeys::debug_unlit,
};

} // namespace ostrel
