#pragma once

// Morph targets on the processor: a compact copy of the targets that carry weight, and the
// weighted sum of their position and normal offsets.

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel {

// {"weights": 0..n-1 → weight, "frames", "normals": copies of the n targets' arrays} for the
// targets of p_weights that carry weight and exist in p_frames, in key order; nil when a key, a
// weight or a kept target's arrays are malformed.
godot::Variant snapshot_morph(const godot::Dictionary &p_weights, const godot::Array &p_frames, const godot::Array &p_normals);

// {"positions", "normals"} of p_input's "count" vertices: the targets' offsets summed with their
// weights, in key order; nil when the morph set is malformed or too large.
godot::Variant deform_morph(const godot::Dictionary &p_input);

} // namespace ostrel
