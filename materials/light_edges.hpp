#pragma once

// Light edges: for each light pool entry, whether the light reaches into the view even when its
// source is off screen ("edge_visible"), and the swinging size of character lights ("scale").
// An entry of another shape stops the pass at its index; the script handles it and calls again
// from the next one.

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>

namespace ostrel {

struct LightEdgePass {
	godot::Array states; // light pool entries
	godot::Array planes; // the view plane list
	double flicker = 0.0; // phase offset of the character-light swing
	double padding = 0.0; // added to every edge box's half-extent
	int64_t start = 0;
};

// The scale of a character light at p_position: between 15 and 20 with the sine of x + flicker.
float character_light_scale(const godot::Vector3 &p_position, double p_flicker);

// The cube a light of p_scale turned by p_angle (radians) reaches, centred on p_position, its
// half-extent grown by p_padding.
godot::AABB light_edge_box(const godot::Vector3 &p_position, double p_scale, double p_angle, double p_padding);

// Answers the size of the states when every entry from start on was handled, else the index of
// the first entry left to the script (or start when the arguments are refused).
int64_t prepare_light_edges(const LightEdgePass &p_pass);

} // namespace ostrel
