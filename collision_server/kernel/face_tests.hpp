#pragma once

// The face tests shared by the ray and sphere queries.
//
// Products and sums are taken in float; a dot product is widened to double before it meets a
// double threshold. The order of every operation is part of the results.

#include "collision_face.hpp"
#include "float3.hpp"

#include <cmath>

namespace ostrel::kernel {

// Distance from a face plane under which a point counts as lying on it, and the smallest
// |direction . normal| for which a line is not taken as parallel to the plane.
inline constexpr double PLANE_TOLERANCE = 0.00001;

enum class PlaneSide {
	FRONT, // more than the tolerance on the side the normal points to
	ON,
	BEHIND,
};

// Side class of s = (a - P) . n for a point P; NaN counts as on the plane.
inline PlaneSide plane_side(double p_s) {
	if (p_s < -PLANE_TOLERANCE) {
		return PlaneSide::FRONT;
	}
	if (p_s > PLANE_TOLERANCE) {
		return PlaneSide::BEHIND;
	}
	return PlaneSide::ON;
}

// (a - P) . n, widened to double.
inline double plane_offset(const CollisionFace &p_face, Float3 p_point) {
	return static_cast<double>(dot(p_face.a - p_point, p_face.normal));
}

// Inside test of a point that lies in the face plane. Any NaN makes it false.
inline bool point_in_face(Float3 p_point, const CollisionFace &p_face) {
	const Float3 d = p_point - p_face.a;
	const double u = static_cast<double>(dot(d, p_face.inside_cross));
	if (!(u >= 0.0 && u <= p_face.inside_det)) {
		return false;
	}
	const double v = static_cast<double>(dot(cross(d, p_face.inside_edge), p_face.normal));
	return v >= 0.0 && u + v <= p_face.inside_det;
}

// Where the line through p_start and p_end meets the face plane; with p_segment the point must lie
// between the two. False when the line is parallel to the plane (or the point lies outside the
// segment); r_point is then left as it was.
inline bool intersect_face_plane(Float3 p_start, Float3 p_end, const CollisionFace &p_face, bool p_segment, Float3 &r_point) {
	const Float3 d = p_end - p_start;
	const double denom = static_cast<double>(dot(d, p_face.normal));
	if (std::fabs(denom) < PLANE_TOLERANCE) {
		return false;
	}
	const double t = plane_offset(p_face, p_start) / denom;
	if (p_segment && (t < 0.0 || t > 1.0)) {
		return false;
	}
	r_point = p_start + d * static_cast<float>(t);
	return true;
}

// The point of segment AB nearest to P, all in float.
inline Float3 closest_point_on_segment(Float3 p_point, Float3 p_a, Float3 p_b) {
	const Float3 e = p_b - p_a;
	const float length_squared = dot(e, e);
	if (length_squared < 1e-20f) {
		return p_a;
	}
	const float t = dot(e, p_point - p_a) / length_squared;
	if (t <= 0.0f) {
		return p_a;
	}
	if (t >= 1.0f) {
		return p_b;
	}
	return p_a + e * t;
}

} // namespace ostrel::kernel
