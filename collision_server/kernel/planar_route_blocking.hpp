#pragma once

// Whether an actor, a disc moving on the XZ plane, runs into a wall during one straight step.
//
// Only wall edges are tested: a disc that lies inside a wall face's outline and never reaches an
// edge is not blocked by it. The listed faces are read in place, and the test stops at the first
// edge that blocks.

#include "face_index_list.hpp"
#include "face_table.hpp"
#include "float3.hpp"
#include "moving_disc.hpp"
#include "planar_step.hpp"
#include "planar_vector.hpp"

#include <cstdint>

namespace ostrel::kernel {

// The box the candidate index is asked for: the step's box widened by the radius on every axis,
// in float.
struct StepBox {
	Float3 minimum;
	Float3 maximum;
};

inline StepBox route_query_box(Float3 p_start, Float3 p_end, double p_radius) {
	const float rf = static_cast<float>(p_radius);
	const Float3 widening{ rf, rf, rf };
	return { component_min(p_start, p_end) - widening, component_max(p_start, p_end) + widening };
}

// Whether the disc of p_radius moving from p_start to p_end reaches an edge of a listed wall face
// within the step's height band. Indices outside the table are skipped.
template <FaceIndexList Indices>
bool faces_block_planar_route(const FaceTable &p_faces, Float3 p_start, Float3 p_end, double p_radius, const Indices &p_indices) {
	const PlanarSweep sweep{ planar(p_start), planar(p_end) - planar(p_start), p_radius };
	const DiscReach reach(sweep);
	const HeightBand band(p_start, p_end, static_cast<float>(p_radius));
	bool blocked = false;
	visit_listed_faces(p_faces, p_indices, [&](int64_t, const CollisionFace &p_face) {
		blocked = band.holds(p_face) && is_planar_wall(p_face) && !reach.excludes_triangle(planar(p_face.a), planar(p_face.b), planar(p_face.c)) &&
				visit_wall_edges(p_face, [&](PlanarVector p_a, PlanarVector p_b) { return disc_path_crosses_edge(sweep, p_a, p_b); });
		return !blocked;
	});
	return blocked;
}

} // namespace ostrel::kernel
