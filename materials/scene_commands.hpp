#pragma once

// Scene commands: the prepared draw that the scripts cache on each scene record per render pass
// kind, and the copy node that draws it.
//
// prepare_scene_commands reuses each visible record's cached command while it still matches the
// pass, collecting draw summaries and commands; sync_scene_copies brings every command's copy in
// step with its source.

#include "binding_keys.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <cstdint>

namespace ostrel {

// The pass the commands are prepared for.
struct ScenePass {
	godot::String kind;
	bool depth = false;
	godot::String blend;
	int64_t layer = 0;
	int64_t priority = 0;
};

// Appends the summary of each reused command to p_draws and the command itself to p_commands,
// writing its "order" (the index of its summary). Answers the size of p_records when every record
// from p_start on was handled, the index of the first record whose command must be rebuilt, or
// p_start itself when it lies outside 0 to the size.
int64_t prepare_scene_commands(const BindingKeys &p_keys, const godot::Array &p_records, const ScenePass &p_pass, const godot::Array &p_draws, const godot::Array &p_commands, int64_t p_start);

// Brings each command's copy in step with its source: bounding box, transform, material override,
// scene shadow, instance parameters and sorting offset when they differ; frame serial and
// visibility every time. A copy whose source is gone or hidden is hidden.
void sync_scene_copies(const BindingKeys &p_keys, const godot::Array &p_commands, const godot::Transform3D &p_view, bool p_debug_unlit, int64_t p_serial);

} // namespace ostrel
