#pragma once

// Projection and depth copies of world meshes, kept in step with their sources once per frame.
//
// Each pass walks the script's records from p_start and answers the size of what it walks when
// it handled everything, else the index of the first record it refuses; the script handles that
// record itself and calls again from the next index. A p_start outside 0 to the size answers the
// size at once.

#include "binding_keys.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>

#include <cstdint>

namespace ostrel {

// Copies mesh and global transform from each visible copy's source; hides copies whose source is
// gone and, with p_casters, copies whose source is hidden in the tree.
int64_t sync_projection(const BindingKeys &p_keys, const godot::Array &p_records, bool p_casters, int64_t p_start);

// Copies mesh, global transform and visibility in the tree from each copy's source, hidden
// copies included; refuses a copy whose change would reach children or connected signals.
int64_t sync_world_depth(const BindingKeys &p_keys, const godot::Array &p_records, int64_t p_start);

// Hides the copy of every caster key not touched this frame, and frees the copies whose source is
// gone, erasing their records from p_records.
int64_t finish_projection_casters(const BindingKeys &p_keys, const godot::Dictionary &p_records, const godot::Dictionary &p_touched, const godot::Array &p_keys_to_visit, int64_t p_start);

} // namespace ostrel
