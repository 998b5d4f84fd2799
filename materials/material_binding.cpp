/*
 * Publishes the library's operations to Godot and forwards them to the free functions that do the
 * work. Arguments arrive as separate values, and where a function takes a context or pass struct
 * they are gathered into it by position. The walk and the projection snapshot are the two objects
 * built here, and both calls answer a null reference when the input is refused. Many wrappers
 * share their name with the function they call, so the ostrel:: prefix is needed to reach past the
 * member.
 */
#include "material_binding.hpp"

#include "glow_geometry.hpp"
#include "alpha_composition.hpp"
#include "character_resources.hpp"
#include "fog_of_war.hpp"
#include "instance_parameter_binding.hpp"
#include "item_preparation.hpp"
#include "light_edges.hpp"
#include "material_walk.hpp"
#include "particle_birth.hpp"
#include "particle_emitter_scan.hpp"
#include "morph_normals.hpp"
#include "morph_targets.hpp"
#include "pose_rows.hpp"
#include "projection_culling.hpp"
#include "projection_mirrors.hpp"
#include "projection_snapshot.hpp"
#include "prop_preparation.hpp"
#include "recipe_pose.hpp"
#include "render_source_masks.hpp"
#include "scene_commands.hpp"

#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/random_number_generator.hpp>
#include <godot_cpp/classes/skeleton3d.hpp>
#include <godot_cpp/core/memory.hpp>

using namespace godot;

namespace ostrel {

// Runs when the class is registered. The bound names are what scripts call, so renaming one breaks
// its callers, and the listed argument names must match the method's parameters in number and
// order. No defaults are given, so a script has to pass every argument.
void OstrelMaterialBinding::_bind_methods() {
	ClassDB::bind_method(D_METHOD("compose_rgba8_alpha", "image", "mask", "pixel_count", "mask_stride", "green_offset"), &OstrelMaterialBinding::compose_rgba8_alpha);
	ClassDB::bind_method(D_METHOD("regenerate_character_resources", "core", "delta", "town"), &OstrelMaterialBinding::regenerate_character_resources);
	ClassDB::bind_method(D_METHOD("try_bind", "node", "bound", "actor", "local", "band", "ambient", "debug_unlit"), &OstrelMaterialBinding::try_bind);
	ClassDB::bind_method(D_METHOD("begin_walk", "plan", "bound", "actor", "local", "band", "visible_only", "ambient", "debug_unlit"), &OstrelMaterialBinding::begin_walk);
	ClassDB::bind_method(D_METHOD("prepare_particle_birth", "definition", "random", "transform", "scale", "velocity_bonus", "blood"), &OstrelMaterialBinding::prepare_particle_birth);
	ClassDB::bind_method(D_METHOD("scan_particle_emitters", "nodes", "ends", "flags", "tags", "models", "start", "planes", "standard_projection"), &OstrelMaterialBinding::scan_particle_emitters);
	ClassDB::bind_method(D_METHOD("sync_projection", "records", "casters", "start"), &OstrelMaterialBinding::sync_projection);
	ClassDB::bind_method(D_METHOD("sync_world_depth", "records", "start"), &OstrelMaterialBinding::sync_world_depth);
	ClassDB::bind_method(D_METHOD("validate_projection_chunks", "records"), &OstrelMaterialBinding::validate_projection_chunks);
	ClassDB::bind_method(D_METHOD("begin_projection_snapshot", "records"), &OstrelMaterialBinding::begin_projection_snapshot);
	ClassDB::bind_method(D_METHOD("finish_projection_casters", "records", "touched", "keys", "start"), &OstrelMaterialBinding::finish_projection_casters);
	ClassDB::bind_method(D_METHOD("prop_onscreen", "node", "planes"), &OstrelMaterialBinding::prop_onscreen);
	ClassDB::bind_method(D_METHOD("prepare_projection_props", "records", "pools", "planes", "shadow_planes", "shadows", "torchlit", "focus", "radius", "start"), &OstrelMaterialBinding::prepare_projection_props);
	ClassDB::bind_method(D_METHOD("ground_occupancy_token", "raw"), &OstrelMaterialBinding::ground_occupancy_token);
	ClassDB::bind_method(D_METHOD("prepare_projection_props_ordered", "records", "pools", "planes", "shadow_planes", "shadows", "torchlit", "focus", "radius", "start", "draw_ids"), &OstrelMaterialBinding::prepare_projection_props_ordered);
	ClassDB::bind_method(D_METHOD("prepare_owned_projection_props", "records", "pools", "planes", "shadow_planes", "shadows", "torchlit", "focus", "radius", "start", "draw_ids"), &OstrelMaterialBinding::prepare_owned_projection_props);
	ClassDB::bind_method(D_METHOD("prepare_projection_items", "entries", "planes", "shadows", "torchlit", "focus", "radius", "start", "item_script"), &OstrelMaterialBinding::prepare_projection_items);
	ClassDB::bind_method(D_METHOD("prepare_owned_projection_items", "entries", "planes", "shadows", "torchlit", "focus", "radius", "start", "item_script"), &OstrelMaterialBinding::prepare_owned_projection_items);
	ClassDB::bind_method(D_METHOD("prepare_projection_light_edges", "states", "planes", "flicker", "padding", "start"), &OstrelMaterialBinding::prepare_projection_light_edges);
	ClassDB::bind_method(D_METHOD("pack_pose_rows", "previous", "updates"), &OstrelMaterialBinding::pack_pose_rows);
	ClassDB::bind_method(D_METHOD("snapshot_recipe_pose", "bones", "record"), &OstrelMaterialBinding::snapshot_recipe_pose);
	ClassDB::bind_method(D_METHOD("encode_morph_buffer", "positions", "normals"), &OstrelMaterialBinding::encode_morph_buffer);
	ClassDB::bind_method(D_METHOD("deform_morph", "input"), &OstrelMaterialBinding::deform_morph);
	ClassDB::bind_method(D_METHOD("snapshot_morph", "weights", "frames", "normals"), &OstrelMaterialBinding::snapshot_morph);
	ClassDB::bind_method(D_METHOD("sync_scene_copies", "commands", "view", "debug_unlit", "serial"), &OstrelMaterialBinding::sync_scene_copies);
	ClassDB::bind_method(D_METHOD("prepare_scene_commands", "records", "kind", "depth", "blend", "layer", "priority", "draws", "commands", "start"), &OstrelMaterialBinding::prepare_scene_commands);
	ClassDB::bind_method(D_METHOD("mask_render_sources", "nodes", "ends", "hidden", "boundaries", "start", "respect_boundaries"), &OstrelMaterialBinding::mask_render_sources);
	ClassDB::bind_method(D_METHOD("advance_fog", "packet", "fog", "dimensions", "size", "rebuild", "attenuation"), &OstrelMaterialBinding::advance_fog);
	ClassDB::bind_method(D_METHOD("build_glow_geometry", "items", "definition", "frustum", "camera_basis", "alpha_fade"), &OstrelMaterialBinding::build_glow_geometry);
}

// Without the ostrel:: prefix this would call itself with the same arguments and never end.
PackedByteArray OstrelMaterialBinding::compose_rgba8_alpha(const PackedByteArray &p_image, const PackedByteArray &p_mask, int64_t p_pixel_count, int64_t p_mask_stride, int64_t p_green_offset) const {
	return ostrel::compose_rgba8_alpha(p_image, p_mask, p_pixel_count, p_mask_stride, p_green_offset);
}

// The core arrives as a plain Object, so nothing in this signature guarantees its class; the
// integer result is passed on unchanged.
int32_t OstrelMaterialBinding::regenerate_character_resources(Object *p_core, double p_delta, bool p_town) {
	return regenerate_resources(keys, p_core, p_delta, p_town);
}

bool OstrelMaterialBinding::try_bind(MeshInstance3D *p_node, const Dictionary &p_bound, bool p_actor, const Color &p_local, int64_t p_band, double p_ambient, bool p_debug_unlit) {
	// The context is filled by position. Its first and last values are both bool, so swapping them
	// would still compile but would exchange the actor and debug settings.
	return bind_instance_parameters(keys, p_node, p_bound, InstanceContext{ p_actor, p_local, p_band, p_ambient, p_debug_unlit });
}

Ref<RefCounted> OstrelMaterialBinding::begin_walk(const Dictionary &p_plan, const Dictionary &p_bound, bool p_actor, const Color &p_local, int64_t p_band, bool p_visible_only, double p_ambient, bool p_debug_unlit) {
	// The reference owns the new walk from the start, so a refused plan frees it on return unless
	// something else has taken a reference.
	const Ref<OstrelMaterialWalk> walk = memnew(OstrelMaterialWalk);
	// The walk receives the binding as a counted reference. This object must therefore already be
	// held by a Ref: if this local were the only one, its release would destroy the binding at the
	// end of the call.
	const Ref<OstrelMaterialBinding> self(this);
	// A null result means that the plan was not loaded, so the script has to test it before using
	// the walk.
	if (!walk->load_plan(self, p_plan, p_bound, p_actor, p_local, p_band, p_visible_only, p_ambient, p_debug_unlit)) {
		return Ref<RefCounted>();
	}
	return Ref<RefCounted>(walk);
}

Variant OstrelMaterialBinding::prepare_particle_birth(const Dictionary &p_definition, RandomNumberGenerator *p_random, const Transform3D &p_transform, double p_scale, const Vector3 &p_velocity_bonus, bool p_blood) {
	// The emitter's transform, scale, velocity bonus and blood flag travel as one value, apart
	// from the definition and the random generator, which is passed as a raw pointer without a
	// null check here.
	return ostrel::prepare_particle_birth(keys, p_definition, p_random, ParticleEmitter{ p_transform, p_scale, p_velocity_bonus, p_blood });
}

int64_t OstrelMaterialBinding::scan_particle_emitters(const Array &p_nodes, const PackedInt32Array &p_ends, const PackedInt32Array &p_flags, const Array &p_tags, const Array &p_models, int64_t p_start, const Array &p_planes, bool p_standard_projection) {
	// The start index sits in the middle of the scan struct, before the planes, so the order here
	// must follow the struct's fields and not the habit of the other passes.
	return ostrel::scan_particle_emitters(EmitterScan{ p_nodes, p_ends, p_flags, p_tags, p_models, p_start, p_planes, p_standard_projection });
}

int64_t OstrelMaterialBinding::sync_projection(const Array &p_records, bool p_casters, int64_t p_start) {
	// The casters flag goes through unchanged, so one entry point serves both kinds of pass over
	// the records.
	return ostrel::sync_projection(keys, p_records, p_casters, p_start);
}

int64_t OstrelMaterialBinding::sync_world_depth(const Array &p_records, int64_t p_start) {
	// Takes no casters flag, unlike sync_projection, but hands over the same key table and start
	// index.
	return ostrel::sync_world_depth(keys, p_records, p_start);
}

bool OstrelMaterialBinding::validate_projection_chunks(const Array &p_records) {
	// Answers the same check that begin_projection_snapshot runs first, for callers that want the
	// verdict without building a snapshot.
	return projection_chunks_match(keys, p_records);
}

Ref<RefCounted> OstrelMaterialBinding::begin_projection_snapshot(const Array &p_records) {
	// The chunks are checked before anything is allocated, so mismatched records cost no snapshot
	// object.
	if (!projection_chunks_match(keys, p_records)) {
		return Ref<RefCounted>();
	}
	const Ref<OstrelProjectionSnapshot> snapshot = memnew(OstrelProjectionSnapshot);
	// A failed capture also answers null, so the caller cannot tell it from a chunk mismatch. The
	// local reference gives up the half-filled snapshot on return.
	if (!snapshot->capture_sources(p_records)) {
		return Ref<RefCounted>();
	}
	return Ref<RefCounted>(snapshot);
}

int64_t OstrelMaterialBinding::finish_projection_casters(const Dictionary &p_records, const Dictionary &p_touched, const Array &p_keys, int64_t p_start) {
	// Records and touched are dictionaries here, and the separate key array gives the start index
	// an order to count in.
	return ostrel::finish_projection_casters(keys, p_records, p_touched, p_keys, p_start);
}

Variant OstrelMaterialBinding::prop_onscreen(Node3D *p_node, const Array &p_planes) {
	// The answer is a Variant and not a bool, so the caller should look at its type before
	// treating it as yes or no.
	return ostrel::prop_onscreen(p_node, p_planes);
}

int64_t OstrelMaterialBinding::prepare_projection_props(const Array &p_records, const Dictionary &p_pools, const Array &p_planes, const Array &p_shadow_planes, bool p_shadows, bool p_torchlit, const Vector3 &p_focus, double p_radius, int64_t p_start) {
	// The plain form passes no draw id list and leaves the owned flag off. The ordered and owned
	// forms differ from it in these last two values alone.
	return prepare_props(PropPass{ p_records, p_pools, p_planes, p_shadow_planes, p_shadows, Torch{ p_torchlit, p_focus, p_radius }, p_start, nullptr, false });
}

Variant OstrelMaterialBinding::ground_occupancy_token(const Dictionary &p_raw) {
	// Hands over the parsed definition itself and not an entry that contains it.
	return ostrel::ground_occupancy_token(p_raw);
}

int64_t OstrelMaterialBinding::prepare_projection_props_ordered(const Array &p_records, const Dictionary &p_pools, const Array &p_planes, const Array &p_shadow_planes, bool p_shadows, bool p_torchlit, const Vector3 &p_focus, double p_radius, int64_t p_start, const Array &p_draw_ids) {
	// The pass needs a pointer to a non-const Array. This copy shares its contents with the
	// caller's array, so ids appended through the pointer are seen by the script. The local must
	// outlive the pass, which it does because the call finishes before it goes out of scope.
	Array draw_ids = p_draw_ids;
	return prepare_props(PropPass{ p_records, p_pools, p_planes, p_shadow_planes, p_shadows, Torch{ p_torchlit, p_focus, p_radius }, p_start, &draw_ids, false });
}

int64_t OstrelMaterialBinding::prepare_owned_projection_props(const Array &p_records, const Dictionary &p_pools, const Array &p_planes, const Array &p_shadow_planes, bool p_shadows, bool p_torchlit, const Vector3 &p_focus, double p_radius, int64_t p_start, const Array &p_draw_ids) {
	Array draw_ids = p_draw_ids;
	// Same as the ordered form but with the final flag on; the draw id list is passed here too, so
	// the script has to supply one.
	return prepare_props(PropPass{ p_records, p_pools, p_planes, p_shadow_planes, p_shadows, Torch{ p_torchlit, p_focus, p_radius }, p_start, &draw_ids, true });
}

int64_t OstrelMaterialBinding::prepare_projection_items(const Array &p_entries, const Array &p_planes, bool p_shadows, bool p_torchlit, const Vector3 &p_focus, double p_radius, int64_t p_start, const Variant &p_item_script) {
	// The final false has the pass work from the item's own description and not from the entry's
	// cached definition.
	return prepare_items(keys, ItemPass{ p_entries, p_planes, p_shadows, Torch{ p_torchlit, p_focus, p_radius }, p_start, p_item_script, false });
}

int64_t OstrelMaterialBinding::prepare_owned_projection_items(const Array &p_entries, const Array &p_planes, bool p_shadows, bool p_torchlit, const Vector3 &p_focus, double p_radius, int64_t p_start, const Variant &p_item_script) {
	// Differs from the plain item pass in the last flag alone, so a change to the arguments of one
	// belongs in both.
	return prepare_items(keys, ItemPass{ p_entries, p_planes, p_shadows, Torch{ p_torchlit, p_focus, p_radius }, p_start, p_item_script, true });
}

int64_t OstrelMaterialBinding::prepare_projection_light_edges(const Array &p_states, const Array &p_planes, double p_flicker, double p_padding, int64_t p_start) {
	// Flicker and padding are neighbouring doubles, so a swap would compile and quietly turn the
	// swing phase into extra box size.
	return prepare_light_edges(LightEdgePass{ p_states, p_planes, p_flicker, p_padding, p_start });
}

Variant OstrelMaterialBinding::build_glow_geometry(const Array &p_items, const Dictionary &p_definition, const AABB &p_frustum, const Basis &p_camera_basis, bool p_alpha_fade) {
	// The frustum, camera basis and fade flag form the view; the items and the definition stay
	// separate arguments.
	return ostrel::build_glow_geometry(p_items, p_definition, GlowView{ p_frustum, p_camera_basis, p_alpha_fade });
}

void OstrelMaterialBinding::sync_scene_copies(const Array &p_commands, const Transform3D &p_view, bool p_debug_unlit, int64_t p_serial) {
	// Returns nothing, so a script gets no count or resume index from this call, unlike from
	// prepare_scene_commands.
	ostrel::sync_scene_copies(keys, p_commands, p_view, p_debug_unlit, p_serial);
}

int64_t OstrelMaterialBinding::prepare_scene_commands(const Array &p_records, const String &p_kind, bool p_depth, const String &p_blend, int64_t p_layer, int64_t p_priority, const Array &p_draws, const Array &p_commands, int64_t p_start) {
	// The five values describing the pass are grouped, while records, draws and commands stay
	// apart. Layer and priority have the same type, so the compiler would not notice them
	// exchanged.
	return ostrel::prepare_scene_commands(keys, p_records, ScenePass{ p_kind, p_depth, p_blend, p_layer, p_priority }, p_draws, p_commands, p_start);
}

int64_t OstrelMaterialBinding::mask_render_sources(const Array &p_nodes, const PackedInt32Array &p_ends, const Dictionary &p_hidden, const Dictionary &p_boundaries, int64_t p_start, bool p_respect_boundaries) {
	// The hidden and boundaries dictionaries are neighbours of one type, so their order has to be
	// kept by hand.
	return ostrel::mask_render_sources(keys, p_nodes, p_ends, p_hidden, p_boundaries, p_start, p_respect_boundaries);
}

Variant OstrelMaterialBinding::pack_pose_rows(const PackedFloat32Array &p_previous, const Array &p_updates) {
	// The previous rows come in as a const reference, so the caller should use the returned value
	// and not expect its own array to change.
	return ostrel::pack_pose_rows(p_previous, p_updates);
}

Variant OstrelMaterialBinding::snapshot_recipe_pose(Skeleton3D *p_bones, const Dictionary &p_record) {
	// The skeleton is passed as a raw pointer with no null check at this point.
	return ostrel::snapshot_recipe_pose(keys, p_bones, p_record);
}

Variant OstrelMaterialBinding::encode_morph_buffer(const PackedVector3Array &p_positions, const PackedVector3Array &p_normals) const {
	// Positions and normals have the same type, so exchanging them would compile and encode the
	// wrong data.
	return ostrel::encode_morph_buffer(p_positions, p_normals);
}

Variant OstrelMaterialBinding::deform_morph(const Dictionary &p_input) const {
	// All input comes in one dictionary, so a missing or misnamed key can only show at run time.
	return ostrel::deform_morph(p_input);
}

Variant OstrelMaterialBinding::snapshot_morph(const Dictionary &p_weights, const Array &p_frames, const Array &p_normals) const {
	// Frames and normals are both plain arrays; their order here must match the function's.
	return ostrel::snapshot_morph(p_weights, p_frames, p_normals);
}

Dictionary OstrelMaterialBinding::advance_fog(const Dictionary &p_packet, const PackedByteArray &p_fog, const Vector2i &p_dimensions, const Vector2i &p_size, bool p_rebuild, double p_attenuation) {
	// Dimensions and size are both Vector2i and easy to confuse; dimensions comes first here, in
	// the binding and in the function called.
	return ostrel::advance_fog(p_packet, p_fog, p_dimensions, p_size, p_rebuild, p_attenuation);
}

} // namespace ostrel
