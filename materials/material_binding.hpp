/*
 * Declares the class through which scripts reach the library, with its public methods bound under
 * their own names. Calls are independent as far as this object goes: results leave through return
 * values or through the arrays, dictionaries and objects passed in. The item and light-edge passes
 * take a start index and answer where they stopped, so a script can handle that entry itself and
 * call again from the next one.
 */
#pragma once

// OstrelMaterialBinding: the service object of the materials library. It holds nothing but its
// immutable key table, so one instance serves every call of every frame; all scene state arrives
// with each call.

#include "binding_keys.hpp"

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/packed_vector3_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>

namespace godot {
// Forward declarations suffice for the pointers in this header. The source file includes the full
// classes, which method binding needs.
class MeshInstance3D;
class Node3D;
class Object;
class RandomNumberGenerator;
class Skeleton3D;
} // namespace godot

namespace ostrel {

// Counted by reference, and begin_walk takes a Ref to this object, so an instance should be held
// in a Ref and not created on the stack or deleted by hand.
class OstrelMaterialBinding : public godot::RefCounted {
	// The second argument has to name the real base class, because registration uses it to place
	// the class in Godot's hierarchy.
	GDCLASS(OstrelMaterialBinding, godot::RefCounted)

protected:
	// Static because it describes the class and not an instance. A new method stays out of reach
	// of scripts until it is added there.
	static void _bind_methods();

public:
	// Built in table order right after the engine-side object, released in reverse order.
	const BindingKeys keys;

	// Const, like the three morph methods below: the result comes back as a new value and this
	// object is not involved.
	godot::PackedByteArray compose_rgba8_alpha(const godot::PackedByteArray &p_image, const godot::PackedByteArray &p_mask, int64_t p_pixel_count, int64_t p_mask_stride, int64_t p_green_offset) const;
	int32_t regenerate_character_resources(godot::Object *p_core, double p_delta, bool p_town);
	bool try_bind(godot::MeshInstance3D *p_node, const godot::Dictionary &p_bound, bool p_actor, const godot::Color &p_local, int64_t p_band, double p_ambient, bool p_debug_unlit);
	// Answers null when the plan is refused. The declared type is the RefCounted base, which keeps
	// the walk's own header out of this one.
	godot::Ref<godot::RefCounted> begin_walk(const godot::Dictionary &p_plan, const godot::Dictionary &p_bound, bool p_actor, const godot::Color &p_local, int64_t p_band, bool p_visible_only, double p_ambient, bool p_debug_unlit);
	godot::Variant prepare_particle_birth(const godot::Dictionary &p_definition, godot::RandomNumberGenerator *p_random, const godot::Transform3D &p_transform, double p_scale, const godot::Vector3 &p_velocity_bonus, bool p_blood);
	int64_t scan_particle_emitters(const godot::Array &p_nodes, const godot::PackedInt32Array &p_ends, const godot::PackedInt32Array &p_flags, const godot::Array &p_tags, const godot::Array &p_models, int64_t p_start, const godot::Array &p_planes, bool p_standard_projection);
	int64_t sync_projection(const godot::Array &p_records, bool p_casters, int64_t p_start);
	int64_t sync_world_depth(const godot::Array &p_records, int64_t p_start);
	bool validate_projection_chunks(const godot::Array &p_records);
	// Null when the chunks do not match or the sources cannot be captured; otherwise the caller
	// holds the snapshot by the returned reference.
	godot::Ref<godot::RefCounted> begin_projection_snapshot(const godot::Array &p_records);
	int64_t finish_projection_casters(const godot::Dictionary &p_records, const godot::Dictionary &p_touched, const godot::Array &p_keys, int64_t p_start);
	godot::Variant prop_onscreen(godot::Node3D *p_node, const godot::Array &p_planes);
	// The three prop passes share their leading arguments and one implementation. This one
	// collects no draw ids.
	int64_t prepare_projection_props(const godot::Array &p_records, const godot::Dictionary &p_pools, const godot::Array &p_planes, const godot::Array &p_shadow_planes, bool p_shadows, bool p_torchlit, const godot::Vector3 &p_focus, double p_radius, int64_t p_start);
	godot::Variant ground_occupancy_token(const godot::Dictionary &p_raw);
	// The draw id array is const only in this signature: the pass gets a writable handle to the
	// same contents, so the caller's array can change.
	int64_t prepare_projection_props_ordered(const godot::Array &p_records, const godot::Dictionary &p_pools, const godot::Array &p_planes, const godot::Array &p_shadow_planes, bool p_shadows, bool p_torchlit, const godot::Vector3 &p_focus, double p_radius, int64_t p_start, const godot::Array &p_draw_ids);
	int64_t prepare_owned_projection_props(const godot::Array &p_records, const godot::Dictionary &p_pools, const godot::Array &p_planes, const godot::Array &p_shadow_planes, bool p_shadows, bool p_torchlit, const godot::Vector3 &p_focus, double p_radius, int64_t p_start, const godot::Array &p_draw_ids);
	// With 10 entries and start 0, an answer of 4 means that entry 4 is the script's to handle and
	// the next call starts at 5; an answer of 10 means the pass is done.
	int64_t prepare_projection_items(const godot::Array &p_entries, const godot::Array &p_planes, bool p_shadows, bool p_torchlit, const godot::Vector3 &p_focus, double p_radius, int64_t p_start, const godot::Variant &p_item_script);
	int64_t prepare_owned_projection_items(const godot::Array &p_entries, const godot::Array &p_planes, bool p_shadows, bool p_torchlit, const godot::Vector3 &p_focus, double p_radius, int64_t p_start, const godot::Variant &p_item_script);
	// The result reads like that of the item passes, except that a start below 0 or beyond the
	// list answers the size, as if all were done.
	int64_t prepare_projection_light_edges(const godot::Array &p_states, const godot::Array &p_planes, double p_flicker, double p_padding, int64_t p_start);
	godot::Variant pack_pose_rows(const godot::PackedFloat32Array &p_previous, const godot::Array &p_updates);
	godot::Variant snapshot_recipe_pose(godot::Skeleton3D *p_bones, const godot::Dictionary &p_record);
	godot::Variant encode_morph_buffer(const godot::PackedVector3Array &p_positions, const godot::PackedVector3Array &p_normals) const;
	godot::Variant deform_morph(const godot::Dictionary &p_input) const;
	godot::Variant snapshot_morph(const godot::Dictionary &p_weights, const godot::Array &p_frames, const godot::Array &p_normals) const;
	void sync_scene_copies(const godot::Array &p_commands, const godot::Transform3D &p_view, bool p_debug_unlit, int64_t p_serial);
	// The draws and commands arrays are passed by reference to shared contents, so constness here
	// does not protect them from being filled.
	int64_t prepare_scene_commands(const godot::Array &p_records, const godot::String &p_kind, bool p_depth, const godot::String &p_blend, int64_t p_layer, int64_t p_priority, const godot::Array &p_draws, const godot::Array &p_commands, int64_t p_start);
	int64_t mask_render_sources(const godot::Array &p_nodes, const godot::PackedInt32Array &p_ends, const godot::Dictionary &p_hidden, const godot::Dictionary &p_boundaries, int64_t p_start, bool p_respect_boundaries);
	godot::Dictionary advance_fog(const godot::Dictionary &p_packet, const godot::PackedByteArray &p_fog, const godot::Vector2i &p_dimensions, const godot::Vector2i &p_size, bool p_rebuild, double p_attenuation);
	godot::Variant build_glow_geometry(const godot::Array &p_items, const godot::Dictionary &p_definition, const godot::AABB &p_frustum, const godot::Basis &p_camera_basis, bool p_alpha_fade);
};

} // namespace ostrel
