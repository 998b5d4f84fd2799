#pragma once

// The ray and sphere queries as they were before their faster form, kept to compare the two on
// random queries: the new code must give the same answers bit for bit.

#include "kernel/collision_face.hpp"
#include "kernel/face_index_list.hpp"
#include "kernel/face_table.hpp"
#include "kernel/face_tests.hpp"
#include "kernel/float3.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace previous {

using namespace ostrel::kernel;

// Calls p_visit(index, face) for each listed index that names a face of the table, in list order,
// until it returns false. Other indices are skipped.
template <FaceIndexList Indices, typename Visit>
void visit_listed_faces(const FaceTable &p_faces, const Indices &p_indices, Visit &&p_visit) {
	const int64_t count = p_indices.size();
	for (int64_t position = 0; position < count; position++) {
		const int64_t index = p_indices[position];
		if (p_faces.contains(index) && !p_visit(index, p_faces[index])) {
			return;
		}
	}
}



struct FaceHit {
	int64_t face = -1; // -1: nothing was hit
	Float3 position;
	Float3 normal;
	double distance = 0.0; // from the query's start to position

	bool found() const { return face >= 0; }
};

struct SphereHit : FaceHit {
	Float3 final_centre; // the sphere's centre at contact
};

inline bool box_overlaps_face(const CollisionFace &p_face, Float3 p_lo, Float3 p_hi) {
	return (p_face.maximum.x >= p_lo.x) & (p_hi.x >= p_face.minimum.x) & (p_face.maximum.y >= p_lo.y) &
			(p_hi.y >= p_face.minimum.y) & (p_face.maximum.z >= p_lo.z) & (p_hi.z >= p_face.minimum.z);
}

// Whether the segment crosses the face from its front (or from on the plane) to another side, at a
// point r_point inside the face. The caller has checked the face's box against the segment's.
inline bool ray_crosses_face(const CollisionFace &p_face, Float3 p_start, Float3 p_end, Float3 &r_point) {
	const PlaneSide start_side = plane_side(plane_offset(p_face, p_start));
	if (start_side == PlaneSide::BEHIND || plane_side(plane_offset(p_face, p_end)) == start_side) {
		return false;
	}
	return intersect_face_plane(p_start, p_end, p_face, true, r_point) && point_in_face(r_point, p_face);
}

// The nearest hit; at equal distances the face that comes first in the list.
template <FaceIndexList Indices>
FaceHit cast_ray(const FaceTable &p_faces, Float3 p_start, Float3 p_end, const Indices &p_indices) {
	const Float3 lo = component_min(p_start, p_end);
	const Float3 hi = component_max(p_start, p_end);
	FaceHit hit;
	double best = std::numeric_limits<double>::infinity();
	previous::visit_listed_faces(p_faces, p_indices, [&](int64_t p_index, const CollisionFace &p_face) {
		Float3 crossing;
		if (box_overlaps_face(p_face, lo, hi) && ray_crosses_face(p_face, p_start, p_end, crossing)) {
			const double dist = distance(p_start, crossing);
			if (best > dist) {
				best = dist;
				hit = { p_index, crossing, p_face.normal, dist };
			}
		}
		return true;
	});
	return hit;
}

template <FaceIndexList Indices>
bool ray_is_blocked(const FaceTable &p_faces, Float3 p_start, Float3 p_end, const Indices &p_indices) {
	const Float3 lo = component_min(p_start, p_end);
	const Float3 hi = component_max(p_start, p_end);
	bool blocked = false;
	previous::visit_listed_faces(p_faces, p_indices, [&](int64_t, const CollisionFace &p_face) {
		Float3 crossing;
		blocked = box_overlaps_face(p_face, lo, hi) && ray_crosses_face(p_face, p_start, p_end, crossing);
		return !blocked;
	});
	return blocked;
}

// The sweep refuses input that would spread non-finite values into a contact: a point with a
// non-finite component, and a radius that is negative or has no finite float value.
inline bool sphere_sweep_is_valid(Float3 p_start, Float3 p_end, double p_radius) {
	return is_finite(p_start) && is_finite(p_end) && p_radius >= 0.0 && std::isfinite(static_cast<float>(p_radius));
}

// The point of the face's edges nearest to p_point; the earlier edge (a->b, b->c, c->a) wins a tie.
inline Float3 nearest_edge_point(const CollisionFace &p_face, Float3 p_point) {
	Float3 nearest = closest_point_on_segment(p_point, p_face.a, p_face.b);
	double nearest_distance = distance(p_point, nearest);
	for (const Float3 candidate : { closest_point_on_segment(p_point, p_face.b, p_face.c), closest_point_on_segment(p_point, p_face.c, p_face.a) }) {
		const double candidate_distance = distance(p_point, candidate);
		if (candidate_distance < nearest_distance) {
			nearest = candidate;
			nearest_distance = candidate_distance;
		}
	}
	return nearest;
}

// One sphere sweep: the sphere's path, and the best contact found so far. A later interior contact
// replaces the result when it is not farther; a later edge contact must also have an edge normal
// that leans further from its face normal (a smaller dot product) than that of every edge contact
// accepted before it.
class SphereSweep {
public:
	SphereSweep(Float3 p_start, Float3 p_end, double p_radius) :
			start(p_start), end(p_end), r(p_radius), rf(static_cast<float>(p_radius)) {
		const Float3 widening{ rf, rf, rf };
		lo = component_min(start, end) - widening;
		hi = component_max(start, end) + widening;
	}

	void test_face(int64_t p_index, const CollisionFace &p_face) {
		if (!box_overlaps_face(p_face, lo, hi)) {
			return;
		}
		const double end_offset = plane_offset(p_face, end);
		const PlaneSide end_side = plane_side(end_offset + r);
		if (end_side == PlaneSide::FRONT || end_side == plane_side(plane_offset(p_face, start))) {
			return;
		}
		Float3 crossing;
		if (!intersect_face_plane(start, end - p_face.normal * rf, p_face, false, crossing)) {
			return;
		}
		if (point_in_face(crossing, p_face)) {
			take_interior_contact(p_index, p_face, crossing);
		} else {
			take_edge_contact(p_index, p_face, end_offset);
		}
	}

	const SphereHit &result() const { return hit; }

private:
	void take_interior_contact(int64_t p_index, const CollisionFace &p_face, Float3 p_crossing) {
		const double dist = distance(start, p_crossing);
		if (dist > best) {
			return;
		}
		best = dist;
		hit = { { p_index, p_crossing, p_face.normal, dist }, p_crossing + p_face.normal * rf };
	}

	// p_end_offset: (a - end) . n of the face.
	void take_edge_contact(int64_t p_index, const CollisionFace &p_face, double p_end_offset) {
		const Float3 edge_point = nearest_edge_point(p_face, start);
		if (distance(edge_point, end) > r) {
			return;
		}
		const double dist = distance(start, edge_point);
		if (dist > best) {
			return;
		}
		const Float3 edge_normal = unit_or_zero(end - edge_point);
		const double edge_dot = static_cast<double>(dot(edge_normal, p_face.normal));
		if (!(edge_dot < best_dot)) {
			return;
		}
		if (!(p_end_offset < -PLANE_TOLERANCE)) {
			return; // the end centre must lie strictly in front of the plane
		}
		best_dot = edge_dot;
		best = dist;
		hit = { { p_index, edge_point, edge_normal, dist }, edge_point + edge_normal * rf };
	}

	Float3 start;
	Float3 end;
	double r;
	float rf;
	Float3 lo;
	Float3 hi;
	double best = std::numeric_limits<double>::infinity();
	double best_dot = 1.0;
	SphereHit hit;
};

// The contact of a sphere of p_radius moving from p_start to p_end with a face interior or edge.
template <FaceIndexList Indices>
SphereHit sweep_sphere(const FaceTable &p_faces, Float3 p_start, Float3 p_end, double p_radius, const Indices &p_indices) {
	if (!sphere_sweep_is_valid(p_start, p_end, p_radius)) {
		return {};
	}
	SphereSweep sweep(p_start, p_end, p_radius);
	previous::visit_listed_faces(p_faces, p_indices, [&](int64_t p_index, const CollisionFace &p_face) {
		sweep.test_face(p_index, p_face);
		return true;
	});
	return sweep.result();
}

} // namespace previous
