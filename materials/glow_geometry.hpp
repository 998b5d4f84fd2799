#pragma once

// Glow geometry: the scripts' glow sprites as one camera-facing quad mesh a frame. Every item is
// validated before anything is written; each visible sprite then gives two triangles with its
// atlas cell's texture coordinates and its alpha, and sprites outside the view box are marked in
// the caller's item. The result is the engine's mesh-array layout.

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel {

struct GlowView {
	godot::AABB frustum; // sprites whose box does not reach into it are culled
	godot::Basis camera_basis;
	bool alpha_fade = false;
};

// The 13-element mesh-array Array (all nil when no sprite is drawn), or nil when the definition or
// an item is unusable, in which case nothing is marked.
godot::Variant build_glow_geometry(const godot::Array &p_items, const godot::Dictionary &p_definition, const GlowView &p_view);

// The engine's rotation by p_angle radians about the unit axis p_axis, its sine and cosine
// correctly rounded to single precision.
godot::Basis axis_angle_basis(const godot::Vector3 &p_axis, float p_angle);

} // namespace ostrel
