#pragma once

// An axis-aligned box as a start corner and a size (the end corner is position + size).
//
// This stand-in behaves like a release build: the engine's debug-only checks (MATH_CHECKS) are
// not compiled, so boxes of negative size are processed silently by intersects, encloses,
// merge and has_point, exactly as a release build of godot-cpp does.

#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {

struct [[nodiscard]] AABB {
	Vector3 position;
	Vector3 size;

	// Strict overlap: boxes that only touch do not intersect.
	_FORCE_INLINE_ bool intersects(const AABB &p_aabb) const;
	_FORCE_INLINE_ bool encloses(const AABB &p_aabb) const;
	// Inclusive of the faces.
	_FORCE_INLINE_ bool has_point(const Vector3 &p_point) const;

	// The smallest box holding both; ends are position + size.
	void merge_with(const AABB &p_aabb);
	AABB merge(const AABB &p_with) const;

	// Each face moved outward by p_by (inward when negative).
	AABB grow(real_t p_by) const;
	_FORCE_INLINE_ void grow_by(real_t p_amount);

	// Corner p_point in 0..7: bit 4 adds size.x, bit 2 size.y, bit 1 size.z.
	_FORCE_INLINE_ Vector3 get_endpoint(int p_point) const;

	_FORCE_INLINE_ Vector3 get_end() const { return position + size; }

	bool is_finite() const { return position.is_finite() && size.is_finite(); }

	constexpr bool operator==(const AABB &p_rval) const { return position == p_rval.position && size == p_rval.size; }
	constexpr bool operator!=(const AABB &p_rval) const { return position != p_rval.position || size != p_rval.size; }

	constexpr AABB() = default;
	constexpr AABB(const Vector3 &p_pos, const Vector3 &p_size) :
			position(p_pos), size(p_size) {}
};

bool AABB::intersects(const AABB &p_aabb) const {
	if (position.x >= (p_aabb.position.x + p_aabb.size.x)) {
		return false;
	}
	if ((position.x + size.x) <= p_aabb.position.x) {
		return false;
	}
	if (position.y >= (p_aabb.position.y + p_aabb.size.y)) {
		return false;
	}
	if ((position.y + size.y) <= p_aabb.position.y) {
		return false;
	}
	if (position.z >= (p_aabb.position.z + p_aabb.size.z)) {
		return false;
	}
	if ((position.z + size.z) <= p_aabb.position.z) {
		return false;
	}
	return true;
}

bool AABB::encloses(const AABB &p_aabb) const {
	Vector3 src_min = position;
	Vector3 src_max = position + size;
	Vector3 dst_min = p_aabb.position;
	Vector3 dst_max = p_aabb.position + p_aabb.size;

	return (src_min.x <= dst_min.x) && (src_max.x >= dst_max.x) &&
			(src_min.y <= dst_min.y) && (src_max.y >= dst_max.y) &&
			(src_min.z <= dst_min.z) && (src_max.z >= dst_max.z);
}

bool AABB::has_point(const Vector3 &p_point) const {
	if (p_point.x < position.x) {
		return false;
	}
	if (p_point.y < position.y) {
		return false;
	}
	if (p_point.z < position.z) {
		return false;
	}
	if (p_point.x > position.x + size.x) {
		return false;
	}
	if (p_point.y > position.y + size.y) {
		return false;
	}
	if (p_point.z > position.z + size.z) {
		return false;
	}
	return true;
}

void AABB::grow_by(real_t p_amount) {
	position.x -= p_amount;
	position.y -= p_amount;
	position.z -= p_amount;
	size.x += 2.0f * p_amount;
	size.y += 2.0f * p_amount;
	size.z += 2.0f * p_amount;
}

Vector3 AABB::get_endpoint(int p_point) const {
	switch (p_point) {
		case 0:
			return Vector3(position.x, position.y, position.z);
		case 1:
			return Vector3(position.x, position.y, position.z + size.z);
		case 2:
			return Vector3(position.x, position.y + size.y, position.z);
		case 3:
			return Vector3(position.x, position.y + size.y, position.z + size.z);
		case 4:
			return Vector3(position.x + size.x, position.y, position.z);
		case 5:
			return Vector3(position.x + size.x, position.y, position.z + size.z);
		case 6:
			return Vector3(position.x + size.x, position.y + size.y, position.z);
		case 7:
			return Vector3(position.x + size.x, position.y + size.y, position.z + size.z);
	}
	ERR_FAIL_V(Vector3());
}

} // namespace godot
