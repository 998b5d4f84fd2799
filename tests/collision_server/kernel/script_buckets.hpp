#pragma once

// The candidate buckets of a face set as the game's scripts build them: each face goes into every
// 8-unit cell its box covers.

#include "kernel/candidate_index.hpp"
#include "kernel/collision_face.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <cstdint>
#include <vector>

namespace kernel_test {

inline godot::Dictionary script_buckets(const std::vector<ostrel::kernel::CollisionFace> &p_faces) {
	godot::Dictionary buckets;
	for (size_t i = 0; i < p_faces.size(); i++) {
		const ostrel::kernel::CollisionFace &face = p_faces[i];
		const int32_t x0 = int32_t(ostrel::kernel::candidate_cell_of(face.minimum.x));
		const int32_t x1 = int32_t(ostrel::kernel::candidate_cell_of(face.maximum.x));
		const int32_t z0 = int32_t(ostrel::kernel::candidate_cell_of(face.minimum.z));
		const int32_t z1 = int32_t(ostrel::kernel::candidate_cell_of(face.maximum.z));
		for (int32_t x = x0; x <= x1; x++) {
			for (int32_t z = z0; z <= z1; z++) {
				const godot::Vector2i cell(x, z);
				if (!buckets.has(cell)) {
					buckets[cell] = godot::Array();
				}
				godot::Array list = buckets[cell];
				list.append(int64_t(i));
			}
		}
	}
	return buckets;
}

} // namespace kernel_test
