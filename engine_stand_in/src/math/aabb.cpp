/*
 * Merges and grows axis-aligned boxes stored as a position and a size, with merge and grow working
 * on a copy.
 */
#include <godot_cpp/variant/aabb.hpp>

namespace godot {

void AABB::merge_with(const AABB &p_aabb) {
	Vector3 beg_1 = position;
	Vector3 beg_2 = p_aabb.position;
	Vector3 end_1 = size + beg_1;
	Vector3 end_2 = p_aabb.size + beg_2;

	Vector3 min;
	min.x = (beg_1.x < beg_2.x) ? beg_1.x : beg_2.x;
	min.y = (beg_1.y < beg_2.y) ? beg_1.y : beg_2.y;
	min.z = (beg_1.z < beg_2.z) ? beg_1.z : beg_2.z;

	Vector3 max;
	max.x = (end_1.x > end_2.x) ? end_1.x : end_2.x;
	max.y = (end_1.y > end_2.y) ? end_1.y : end_2.y;
	max.z = (end_1.z > end_2.z) ? end_1.z : end_2.z;

	position = min;
	// The far corner becomes a size again: on one axis, 0 to 2 merged with 1 to 5 gives position 0
	// and size 5.
	size = max - min;
}

AABB AABB::merge(const AABB &p_with) const {
	AABB aabb = *this;
	aabb.merge_with(p_with);
	return aabb;
}

AABB AABB::grow(real_t p_by) const {
	AABB aabb = *this;
	aabb.grow_by(p_by);
	return aabb;
}

} // namespace godot
