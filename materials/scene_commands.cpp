#include "scene_commands.hpp"

#include "instance_parameter_cache.hpp"
#include "live_objects.hpp"
#include "metadata.hpp"
#include "script_containers.hpp"
#include "scene_values.hpp"

#include <godot_cpp/classes/material.hpp>
#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/classes/skin.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/vector3.hpp>

using namespace godot;

namespace ostrel {

namespace {

// The pass's values as the engine values a command holds them in.
struct PassValues {
	Variant kind;
	Variant depth;
	Variant blend;
	Variant layer;
	Variant priority;
};

// A source whose commands can be reused: unscripted, unskinned and not a recipe base.
bool is_plain_source(const BindingKeys &p_keys, const MeshInstance3D &p_source) {
	return has_no_script(p_source) && p_source.get_skin().is_null() && !p_source.has_meta(p_keys.ostrel_recipe_base);
}

// Whether the command was prepared for this source's mesh, this pass and this backing. A value of
// another engine type never matches (the int 2 and the float 2.0 differ); a missing key reads as
// nil, which matches no mesh, not even none.
bool command_matches(const BindingKeys &p_keys, const Dictionary &p_command, const Dictionary &p_record, const MeshInstance3D &p_source, const PassValues &p_pass) {
	const Variant nil;
	return !p_command.is_empty() &&
			p_command.get(p_keys.draw_mesh, nil) == Variant(p_source.get_mesh()) &&
			p_command.get(p_keys.draw_depth, nil) == p_pass.depth &&
			p_command.get(p_keys.draw_blend, nil) == p_pass.blend &&
			p_command.get(p_keys.command_layer, nil) == p_pass.layer &&
			p_command.get(p_keys.draw_priority, nil) == p_pass.priority &&
			p_command.get(p_keys.command_backing, nil) == p_record.get(p_keys.command_backing, nil) &&
			p_command.has(p_keys.draw_summary);
}

// What a scene record gives the pass.
enum class RecordUse {
	REFUSED, // its command must be rebuilt by the script
	HIDDEN, // its source is hidden in the tree: it draws nothing
	REUSED, // its cached command matches the pass
};

RecordUse use_of_record(const BindingKeys &p_keys, const Variant &p_element, const PassValues &p_pass, Dictionary &r_command) {
	Dictionary record;
	if (!read_dictionary(p_element, p_keys.mirror_source, record)) {
		return RecordUse::REFUSED;
	}
	const MeshInstance3D *source = live_object_of<MeshInstance3D>(record.get(p_keys.mirror_source, Variant()));
	if (source == nullptr || !is_plain_source(p_keys, *source)) {
		return RecordUse::REFUSED;
	}
	if (!source->is_visible_in_tree()) {
		return RecordUse::HIDDEN;
	}
	Dictionary prepared;
	if (!read_dictionary(record.get(p_keys.prepared_draws, Variant()), p_pass.kind, prepared) || !read_dictionary(prepared.get(p_pass.kind, Variant()), p_keys.draw_mesh, r_command)) {
		return RecordUse::REFUSED;
	}
	return command_matches(p_keys, r_command, record, *source, p_pass) ? RecordUse::REUSED : RecordUse::REFUSED;
}

// The view-space depth of a point: the third row of the view basis applied to it, plus the view
// origin's z, summed in single precision in this order.
float view_depth(const Vector3 &p_point, const Transform3D &p_view) {
	const Vector3 &row = p_view.basis.rows[2];
	float depth = p_point.y * row.y;
	depth += p_point.x * row.x;
	depth += p_point.z * row.z;
	return depth + p_view.origin.z;
}

// The scene-shadow texture of a layer-0 command's backing, passed to its material.
void sync_scene_shadow(const BindingKeys &p_keys, const Material &p_backing, ShaderMaterial *p_material) {
	if (!p_backing.has_meta(p_keys.mirn_source_shadow_texture) || p_material == nullptr) {
		return;
	}
	const Variant texture = p_backing.get_meta(p_keys.mirn_source_shadow_texture);
	if (p_material->get_shader_parameter(p_keys.scene_shadow_image) != texture) {
		p_material->set_shader_parameter(p_keys.scene_shadow_image, texture);
	}
	const Variant present = live_object(texture) != nullptr;
	if (p_material->get_shader_parameter(p_keys.has_scene_shadow) != present) {
		p_material->set_shader_parameter(p_keys.has_scene_shadow, present);
	}
}

// The source's instance parameters (and the debug switch) onto the copy, through the command's
// cache, which is updated in place slot by slot. A parameter the source does not have is left as
// the copy has it.
void sync_instance_parameters(const BindingKeys &p_keys, const MeshInstance3D &p_source, MeshInstance3D &p_copy, Array &p_cache, bool p_debug_unlit) {
	for (int slot = 0; slot < INSTANCE_PARAMETER_COUNT; slot++) {
		const Variant value = slot == INSTANCE_PARAMETER_COUNT - 1 ? Variant(p_debug_unlit) : p_source.get_instance_shader_parameter(p_keys.*INSTANCE_PARAMETERS[slot]);
		if (value.get_type() == Variant::NIL) {
			continue;
		}
		// A cache that cannot keep the value (a script's const, or typed to another type) still
		// gets the parameter written; it is written again next time.
		if (write_instance_parameter(p_keys, p_copy, slot, p_cache[slot], value) && array_takes(p_cache, value)) {
			p_cache[slot] = value;
		}
	}
}

// The scripts' sources and copies are drawn only inside the scene tree: a source outside it is
// not visible, and a copy outside it has no global transform to follow its source with.
bool is_drawn(const MeshInstance3D *p_source) {
	return p_source != nullptr && p_source->is_inside_tree() && p_source->is_visible_in_tree();
}

void sync_scene_copy(const BindingKeys &p_keys, Dictionary &p_command, const Transform3D &p_view, bool p_debug_unlit, int64_t p_serial) {
	const MeshInstance3D *source = live_object_of<MeshInstance3D>(Variant(p_command[p_keys.mirror_source]));
	MeshInstance3D *copy = live_object_of<MeshInstance3D>(Variant(p_command[p_keys.mirror_copy]));
	if (copy == nullptr || !copy->is_inside_tree()) {
		return;
	}
	if (!is_drawn(source)) {
		copy->hide();
		return;
	}

	const AABB box = source->get_custom_aabb();
	if (!boxes_equal(copy->get_custom_aabb(), box)) {
		copy->set_custom_aabb(box);
	}
	const Transform3D transform = source->get_global_transform();
	if (!transforms_equal(copy->get_global_transform(), transform)) {
		copy->set_global_transform(transform);
		copy->force_update_transform();
	}

	ShaderMaterial *material = live_object_of<ShaderMaterial>(Variant(p_command[p_keys.command_material]));
	if (copy->get_material_override().ptr() != material) {
		copy->set_material_override(Ref<Material>(material));
	}

	const Material *backing = live_object_of<Material>(Variant(p_command[p_keys.command_backing]));
	const int64_t layer = p_command[p_keys.command_layer];
	if (layer == 0 && backing != nullptr) {
		sync_scene_shadow(p_keys, *backing, material);
	}

	const Variant parameters = p_command[p_keys.parameters];
	if (parameters.get_type() == Variant::ARRAY) {
		Array cache = parameters;
		if (cache.size() >= INSTANCE_PARAMETER_COUNT) {
			sync_instance_parameters(p_keys, *source, *copy, cache, p_debug_unlit);
		}
	}

	const int64_t order = p_command[p_keys.command_order];
	const float offset = static_cast<float>(static_cast<double>(order) - static_cast<double>(view_depth(transform.origin, p_view)));
	if (!(copy->get_sorting_offset() == offset)) {
		copy->set_sorting_offset(offset);
	}
	copy->set(p_keys.last_frame, p_serial);
	copy->show();
}

} // namespace

int64_t prepare_scene_commands(const BindingKeys &p_keys, const Array &p_records, const ScenePass &p_pass, const Array &p_draws, const Array &p_commands, int64_t p_start) {
	const int64_t size = p_records.size();
	if (p_start < 0 || p_start > size) {
		return p_start;
	}
	const PassValues pass{ Variant(p_pass.kind), Variant(p_pass.depth), Variant(p_pass.blend), Variant(p_pass.layer), Variant(p_pass.priority) };
	Array draws = p_draws; // the caller's own Arrays
	Array commands = p_commands;
	for (int64_t i = p_start; i < size; i++) {
		Dictionary command;
		const RecordUse use = use_of_record(p_keys, p_records[i], pass, command);
		if (use == RecordUse::REFUSED) {
			return i;
		}
		if (use == RecordUse::HIDDEN) {
			continue;
		}
		// What the caller's lists and the command cannot keep (a script's const, or a typed
		// container of another type) is left to the script.
		const Variant summary = command.get(p_keys.draw_summary, Variant());
		const Variant order = draws.size();
		if (!array_takes(draws, summary) || !array_takes(commands, command) || !dictionary_takes(command, p_keys.command_order, order)) {
			return i;
		}
		draws.append(summary);
		command[p_keys.command_order] = order;
		commands.append(command);
	}
	return size;
}

void sync_scene_copies(const BindingKeys &p_keys, const Array &p_commands, const Transform3D &p_view, bool p_debug_unlit, int64_t p_serial) {
	const int64_t size = p_commands.size();
	for (int64_t i = 0; i < size; i++) {
		const Variant &element = p_commands[i];
		Dictionary command;
		if (read_dictionary(element, p_keys.mirror_source, command)) {
			sync_scene_copy(p_keys, command, p_view, p_debug_unlit, p_serial);
		}
	}
}

} // namespace ostrel
