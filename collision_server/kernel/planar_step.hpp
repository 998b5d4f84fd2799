#pragma once

// One step of a disc moving on the horizontal XZ plane: whether it can be measured, the heights it
// sweeps, and the faces it can run into: walls within that height band, met through the XZ outline
// of their edges.

#include "collision_face.hpp"
#include "float3.hpp"
#include "planar_vector.hpp"

#include <cmath>

namespace ostrel::kernel {

// A face's top must reach this far above the band's bottom to take part.
inline constexpr double HEIGHT_BAND_MARGIN = 1e-4;
// Faces with |normal.y| up to this are steep enough to be walls, whatever their material.
inline constexpr double WALL_MAX_NORMAL_Y = 0.2;
// Edges whose squared XZ length is not above this are no walls' edges.
inline constexpr double MIN_WALL_EDGE_LENGTH_SQUARED = 1e-6;

// A step that can be measured: finite points, a finite XZ motion between them, and a radius that is
// finite, also as a float, and not negative. Tested in this order.
inline bool planar_step_is_measurable(Float3 p_start, Float3 p_end, double p_radius) {
	return is_finite(p_start) && is_finite(p_end) && is_finite(planar(p_end) - planar(p_start)) &&
			std::isfinite(static_cast<float>(p_radius)) && std::isfinite(p_radius) && p_radius >= 0.0;
}

// The heights a step sweeps: its lower and upper end widened by the radius, in float.
struct HeightBand {
	float lo = 0.0f;
	float hi = 0.0f;

	HeightBand(Float3 p_start, Float3 p_end, float p_radius) :
			lo((p_start.y < p_end.y ? p_start.y : p_end.y) - p_radius),
			hi((p_start.y > p_end.y ? p_start.y : p_end.y) + p_radius) {}

	// A face whose box reaches above the bottom by the margin and does not start above the top.
	bool holds(const CollisionFace &p_face) const {
		return !(double(lo) + HEIGHT_BAND_MARGIN > double(p_face.maximum.y) || p_face.minimum.y > hi);
	}
};

// Steep faces (facing either way), and faces of the wall material whatever their slope.
inline bool is_planar_wall(const CollisionFace &p_face) {
	return !(std::fabs(double(p_face.normal.y)) > WALL_MAX_NORMAL_Y && p_face.material != MATERIAL_WALL);
}

// Calls p_visit(start, end) for the face's edges a->b, b->c, c->a in XZ, skipping edges too short
// to be met, until it returns true to stop; answers whether it stopped.
template <typename Visit>
bool visit_wall_edges(const CollisionFace &p_face, Visit &&p_visit) {
	const PlanarVector corners[4] = { planar(p_face.a), planar(p_face.b), planar(p_face.c), planar(p_face.a) };
	for (int k = 0; k < 3; k++) {
		const PlanarVector edge = corners[k + 1] - corners[k];
		if (double(dot(edge, edge)) > MIN_WALL_EDGE_LENGTH_SQUARED && p_visit(corners[k], corners[k + 1])) {
			return true;
		}
	}
	return false;
}

} // namespace ostrel::kernel
