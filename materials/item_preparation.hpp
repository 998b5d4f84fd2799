#pragma once

// Item preparation: for each item lying in the world, whether its model is on screen (remembered in
// the item's entry for the next pass), and the metadata the material walk reads when it binds the
// model: actor lighting, the items' render band and the torch colour. Items with a light, and items
// that were on screen while shadows are on, are left to the script through the resume index.

#include "projection_culling.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cstdint>

namespace ostrel {

struct BindingKeys;

struct ItemPass {
	godot::Array entries;
	godot::Array planes; // the view plane list, read as the boxes are tested
	bool shadows = false;
	Torch torch;
	int64_t start = 0;
	godot::Variant item_script; // the script every item object carries
	// The owned form takes an entry's cached definition in place of its item's description.
	bool owned = false;
};

// The render band of items.
inline constexpr int64_t ITEM_RENDER_BAND = 70;

// Answers the size of the entries when every entry from start on was handled or skipped, else the
// index of the first entry left to the script (or start when the arguments are refused).
int64_t prepare_items(const BindingKeys &p_keys, const ItemPass &p_pass);

// The ground occupancy token of a parsed definition: the first value of its first
// "COLLISION_MASK_RADIUS" child, the empty String when it has none, nil when it is malformed.
godot::Variant ground_occupancy_token(const godot::Dictionary &p_raw);

} // namespace ostrel
