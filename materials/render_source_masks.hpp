#pragma once

// Render source masks: takes the mesh instances of a part of the scene off every render layer,
// remembering each one's previous mask so that the script can restore it.

#include "binding_keys.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>

#include <cstdint>

namespace ostrel {

// Walks the pre-order node list p_nodes (p_ends: the index just past each node's subtree) from
// p_start, skipping auxiliary subtrees and, with p_respect_boundaries, subtrees that begin at a
// boundary node after the first. Each mesh instance with a mesh gets an entry in p_hidden under
// its instance id the first time ({"source": a WeakRef to it, "layers": its mask}) and its mask
// cleared. Answers the size of p_nodes when it reached the end, the index of the node it refuses,
// or p_start itself when p_start is outside 0 to the size or p_ends has another size.
int64_t mask_render_sources(const BindingKeys &p_keys, const godot::Array &p_nodes, const godot::PackedInt32Array &p_ends, const godot::Dictionary &p_hidden, const godot::Dictionary &p_boundaries, int64_t p_start, bool p_respect_boundaries);

} // namespace ostrel
