#pragma once

// Face sets for the face query benchmarks.

#include "test_faces.hpp"

#include "kernel/collision_face.hpp"

#include <cstdint>
#include <vector>

namespace kernel_benchmark {

using ostrel::kernel::CollisionFace;

// Small triangles on a wide grid far from the queries (whose points lie within a few units of the
// origin): every face's box misses the query's box.
inline std::vector<CollisionFace> faces_away_from_the_query(int64_t p_count) {
	std::vector<CollisionFace> faces;
	for (int64_t i = 0; i < p_count; i++) {
		const float x = 100.0f + float(i % 1000) * 2.0f;
		const float z = float(i / 1000) * 2.0f;
		faces.push_back(kernel_test::make_face({ x, 0, z }, { x, 0, z + 1 }, { x + 1, 0, z }));
	}
	return faces;
}

// Upward floors beside a sphere's path straight down from (0, 3, 0) to (0, 0, 0) with radius 0.5
// (shifted by less than 0.1 on x and z), just below its end: the sphere reaches each floor's near
// edge at x = 0.2, and each later floor is higher, so its edge normal leans further from the floor
// normal and nearer the start: every face is an accepted edge contact, the sweep's worst case.
inline std::vector<CollisionFace> floors_beside_the_path(int64_t p_count) {
	std::vector<CollisionFace> faces;
	for (int64_t i = 0; i < p_count; i++) {
		const float h = -0.4f + 0.3f * (float(i) / float(p_count));
		faces.push_back(kernel_test::make_face({ 0.2f, h, -10.0f }, { 0.2f, h, 30.0f }, { 40.0f, h, -10.0f }));
	}
	return faces;
}

} // namespace kernel_benchmark
