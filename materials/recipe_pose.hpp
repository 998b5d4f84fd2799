#pragma once

// Recipe pose: a skeleton's global bone poses compared with those of the previous call, kept in
// a script-owned record, and the custom boxes of the record's mesh views refitted from per-bone
// boxes when the poses changed.

#include "binding_keys.hpp"

#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace godot {
class Skeleton3D;
}

namespace ostrel {

// The new poses (also stored as the record's "last") when they changed, every live view refitted;
// an empty Array when they did not; nil, with nothing written, when the skeleton or the record is
// refused.
godot::Variant snapshot_recipe_pose(const BindingKeys &p_keys, godot::Skeleton3D *p_bones, const godot::Dictionary &p_record);

} // namespace ostrel
