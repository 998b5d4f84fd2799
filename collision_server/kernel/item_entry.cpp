/*
 * Turns one script-made Dictionary into a native item placement: one function tests whether the
 * entry counts at all, the other checks its values and copies them out.
 */
#include "item_entry.hpp"

#include "engine_values.hpp"

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace ostrel::kernel {

bool item_takes_part(const godot::Dictionary &p_entry, const ItemKeys &p_keys) {
	return static_cast<bool>(p_entry.get(p_keys.collideable, false)) &&
			p_entry.get(p_keys.geometry, godot::Variant()).get_type() != godot::Variant::NIL;
}

bool read_item_placement(const godot::Dictionary &p_entry, const ItemKeys &p_keys, ItemPlacement &r_placement) {
	const godot::Variant position = p_entry.get(p_keys.position, godot::Variant());
	const godot::Variant basis = p_entry.get(p_keys.basis, godot::Variant());
	const godot::Variant bounds = p_entry.get(p_keys.bounds, godot::Variant());
	// A missing key reads as nil and so fails here too; a Vector3i position is refused, not
	// converted.
	if (position.get_type() != godot::Variant::VECTOR3 || basis.get_type() != godot::Variant::BASIS ||
			bounds.get_type() != godot::Variant::AABB) {
		return false;
	}
	const godot::Vector3 origin = position;
	const godot::Basis rows = basis;
	const godot::AABB box = bounds;
	if (!origin.is_finite() || !rows.is_finite() || !box.is_finite()) {
		return false;
	}
	// Written only after every check has passed, so a refused entry leaves r_placement untouched.
	r_placement.position = to_float3(origin);
	// Row-major order: row 1, column 2 lands in basis[5].
	for (int row = 0; row < 3; row++) {
		for (int column = 0; column < 3; column++) {
			r_placement.basis[row * 3 + column] = rows[row][column];
		}
	}
	r_placement.local_bounds = { box.position.x, box.position.y, box.position.z, box.size.x, box.size.y, box.size.z };
	return true;
}

} // namespace ostrel::kernel
