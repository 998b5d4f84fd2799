#pragma once

// Fog of war: a grid of per-cell fog opacities that moves towards targets derived from the
// explored map mask, one step per call.

#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/vector2i.hpp>

namespace ostrel {

// One step of the fog in p_packet ("alpha", "quantized", "bytes", "targets", "indices", "active"):
// with p_rebuild, first retarget every cell the explored mask p_fog reaches or reached before;
// then move every active cell's opacity towards its target by p_attenuation. Answers the new
// arrays and whether any opacity byte changed; the packet's "active" Dictionary is updated in
// place. An empty Dictionary, with nothing changed, when the packet or the grid is invalid.
godot::Dictionary advance_fog(const godot::Dictionary &p_packet, const godot::PackedByteArray &p_fog, const godot::Vector2i &p_dimensions, const godot::Vector2i &p_size, bool p_rebuild, double p_attenuation);

} // namespace ostrel
