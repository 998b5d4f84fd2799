/*
 * Overwrites chosen rows in a copy of a float buffer with bone transforms, in two passes. The
 * first checks every update and keeps its parsed form; the second writes and has no way to refuse,
 * so a bad update cannot leave a half-written result. Positions are counted in rows and become
 * float offsets only when writing.
 */
#include "pose_rows.hpp"

#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <cstdint>
#include <vector>

using namespace godot;

namespace ostrel {

namespace {

struct PoseUpdate {
	int64_t base = 0;
	Array poses;
};

// The update's base row and poses, when it is well formed and fits p_rows.
bool read_update(const Variant &p_element, int64_t p_rows, const Variant &p_base_key, const Variant &p_poses_key, PoseUpdate &r_update) {
	if (p_element.get_type() != Variant::DICTIONARY) {
		return false;
	}
	const Dictionary update = p_element;
	const Variant base = update.get(p_base_key, Variant());
	const Variant poses = update.get(p_poses_key, Variant());
	if (base.get_type() != Variant::INT || poses.get_type() != Variant::ARRAY) {
		return false;
	}
	r_update.base = base;
	r_update.poses = poses;
	// The base is bounded first, so the rows left are never negative, and dividing them avoids a
	// product that could overflow. With 10 rows and base 4, the 6 left hold 2 poses; a base of 10
	// fits only an empty list.
	if (r_update.base < 0 || r_update.base > p_rows || r_update.poses.size() > (p_rows - r_update.base) / POSE_ROWS_PER_TRANSFORM) {
		return false;
	}
	for (int64_t k = 0; k < r_update.poses.size(); k++) {
		if (r_update.poses[k].get_type() != Variant::TRANSFORM3D) {
			return false;
		}
	}
	return true;
}

void write_pose(float *r_rows, const Transform3D &p_pose) {
	for (int axis = 0; axis < 3; axis++) {
		float *row = r_rows + POSE_ROW_FLOATS * axis;
		row[0] = p_pose.basis.rows[axis].x;
		row[1] = p_pose.basis.rows[axis].y;
		row[2] = p_pose.basis.rows[axis].z;
		row[3] = p_pose.origin[axis];
	}
}

} // namespace

Variant pack_pose_rows(const PackedFloat32Array &p_previous, const Array &p_updates) {
	// The division drops a partial last row: 43 floats count as 10 rows, and the remaining 3 are
	// copied unchanged.
	const int64_t rows = p_previous.size() / POSE_ROW_FLOATS;
	const Variant base_key = String("base");
	const Variant poses_key = String("poses");
	std::vector<PoseUpdate> updates(static_cast<size_t>(p_updates.size()));
	for (int64_t i = 0; i < p_updates.size(); i++) {
		if (!read_update(p_updates[i], rows, base_key, poses_key, updates[i])) {
			return Variant();
		}
	}

	// The copy shares the caller's buffer until ptrw takes a private one.
	PackedFloat32Array packed = p_previous;
	float *buffer = packed.ptrw();
	for (const PoseUpdate &update : updates) {
		// Base 4 starts at float 16, and its second pose 12 floats on, at 28.
		float *rows_at = buffer + POSE_ROW_FLOATS * update.base;
		for (int64_t k = 0; k < update.poses.size(); k++) {
			write_pose(rows_at + POSE_ROW_FLOATS * POSE_ROWS_PER_TRANSFORM * k, update.poses[k]);
		}
	}
	return packed;
}

} // namespace ostrel
