/*
 * Walks the light pool from a start index and settles one entry at a time. The arguments are
 * checked and the view planes read once; then each entry is validated and its results written into
 * it. Character lights get a new scale and keep their own visibility, while other lights may have
 * a padded cube tested against the planes. An entry's checks come before its first write, so one
 * handed back to the script has received no partial result.
 */
#include "light_edges.hpp"

#include "projection_culling.hpp"
#include "script_containers.hpp"

#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cmath>
#include <optional>

using namespace godot;

namespace ostrel {

namespace {

// The entry keys of one pass, built once per call.
struct LightEdgeKeys {
	const Variant character = String("character");
	const Variant visible = String("visible");
	const Variant seen = String("seen");
	const Variant scale = String("scale");
	const Variant position = String("position");
	const Variant angle = String("angle");
	const Variant edge_visible = String("edge_visible");
};

struct LightEdgeContext {
	const LightEdgePass &pass;
	const LightEdgeKeys keys{};
	PlaneList planes;
};

// Whole numbers stored by a script arrive as INT, so both types count; a BOOL does not.
bool is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::FLOAT || p_value.get_type() == Variant::INT;
}

enum class EdgeOutcome {
	HANDLED,
	LEFT_TO_SCRIPT,
};

// Whether a light that is no character light reaches into the view; nothing when the entry is
// left to the script. Visible and unseen lights are settled without geometry.
std::optional<bool> other_light_edge_visible(const LightEdgeContext &p_context, const Dictionary &p_entry, bool p_visible) {
	const LightEdgeKeys &keys = p_context.keys;
	if (p_visible) {
		return true;
	}
	// Without planes there is nothing to test against, and a light that is not visible stays so.
	if (p_context.planes.planes().empty()) {
		return false;
	}
	// A missing flag counts as unseen, but one of another type sends the entry back to the script.
	const Variant seen = p_entry.get(keys.seen, false);
	if (seen.get_type() != Variant::BOOL) {
		return std::nullopt;
	}
	if (!bool(seen)) {
		return false;
	}
	const Variant position = p_entry.get(keys.position, Variant());
	const Variant scale = p_entry.get(keys.scale, Variant());
	const Variant angle = p_entry.get(keys.angle, Variant());
	if (position.get_type() != Variant::VECTOR3 || !is_number(scale) || !is_number(angle)) {
		return std::nullopt;
	}
	const Vector3 centre = position;
	const double scale_value = scale;
	const double angle_value = angle;
	// A NaN would make the plane comparisons meaningless, so such values never reach the box.
	if (!centre.is_finite() || !std::isfinite(scale_value) || !std::isfinite(angle_value)) {
		return std::nullopt;
	}
	const AABB box = light_edge_box(centre, scale_value, angle_value, p_context.pass.padding);
	return !box_outside_planes(box, p_context.planes.planes());
}

EdgeOutcome prepare_light_edge(const LightEdgeContext &p_context, const Variant &p_element) {
	const LightEdgeKeys &keys = p_context.keys;
	Dictionary entry;
	if (!as_text_keyed(p_element, entry) || !takes_text_entries(entry)) {
		return EdgeOutcome::LEFT_TO_SCRIPT;
	}
	const Variant character = entry.get(keys.character, false);
	const Variant visible = entry.get(keys.visible, Variant());
	if (character.get_type() != Variant::BOOL || visible.get_type() != Variant::BOOL) {
		return EdgeOutcome::LEFT_TO_SCRIPT;
	}
	bool edge_visible = visible;
	if (bool(character)) {
		const Variant position = entry.get(keys.position, Variant());
		if (position.get_type() != Variant::VECTOR3 || !Vector3(position).is_finite()) {
			return EdgeOutcome::LEFT_TO_SCRIPT;
		}
		entry[keys.scale] = double(character_light_scale(position, p_context.pass.flicker));
	} else {
		const std::optional<bool> reaches = other_light_edge_visible(p_context, entry, visible);
		if (!reaches.has_value()) {
			return EdgeOutcome::LEFT_TO_SCRIPT;
		}
		edge_visible = *reaches;
	}
	entry[keys.edge_visible] = edge_visible;
	return EdgeOutcome::HANDLED;
}

} // namespace

// The absolute sine repeats every half turn: x + flicker = 0 gives 15, and a sum near 1.571 gives
// 20.
float character_light_scale(const Vector3 &p_position, double p_flicker) {
	const float t = static_cast<float>(double(p_position.x) + p_flicker);
	const float swing = static_cast<float>(std::fabs(std::sin(double(t))) * 5.0);
	return static_cast<float>(double(swing) + 15.0);
}

// The sine and cosine sum gives the half-width of a turned square. Scale 4, angle 0 and padding 1
// give a half-extent of 3 and a cube 6 wide; at 45 degrees it is about 3.83.
AABB light_edge_box(const Vector3 &p_position, double p_scale, double p_angle, double p_padding) {
	const double reach = (std::fabs(std::sin(p_angle)) + std::fabs(std::cos(p_angle))) * (std::fabs(p_scale) * 0.5) + p_padding;
	const float e = static_cast<float>(reach);
	const float extent = e * 2.0f;
	return AABB(p_position - Vector3(e, e, e), Vector3(extent, extent, extent));
}

int64_t prepare_light_edges(const LightEdgePass &p_pass) {
	const int64_t count = p_pass.states.size();
	// An out-of-range start answers the count, so the caller sees nothing left to do; the refusals
	// below answer start instead.
	if (p_pass.start < 0 || p_pass.start > count) {
		return count;
	}
	if (!std::isfinite(p_pass.flicker) || !std::isfinite(p_pass.padding)) {
		return p_pass.start;
	}
	LightEdgeContext context{ p_pass, LightEdgeKeys(), PlaneList() };
	context.planes.read(p_pass.planes);
	if (!context.planes.is_complete()) {
		return p_pass.start;
	}
	for (int64_t i = p_pass.start; i < count; i++) {
		if (prepare_light_edge(context, p_pass.states[i]) == EdgeOutcome::LEFT_TO_SCRIPT) {
			return i;
		}
	}
	return count;
}

} // namespace ostrel
