#pragma once

// Reading a script's item entry Dictionary for `item_candidates`.

#include "item_bounds.hpp"

#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel::kernel {

// The Dictionary keys of an item entry, built once by the kernel.
struct ItemKeys {
	const godot::Variant &collideable;
	const godot::Variant &geometry;
	const godot::Variant &position;
	const godot::Variant &basis;
	const godot::Variant &bounds;
};

// An entry takes part when its "collideable" value is true by the engine's truth test (missing
// counts as false) and its "geometry" is present and not nil.
bool item_takes_part(const godot::Dictionary &p_entry, const ItemKeys &p_keys);

// False when "position", "basis" or "bounds" is missing, not a Vector3, Basis and AABB, or not
// finite.
bool read_item_placement(const godot::Dictionary &p_entry, const ItemKeys &p_keys, ItemPlacement &r_placement);

} // namespace ostrel::kernel
