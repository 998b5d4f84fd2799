#pragma once

// Ray and swept-sphere queries over chosen faces of the face table.
//
// Faces are one-sided for rays: a ray that starts behind a face never hits it. The caller chooses
// the faces by index; an index outside the table is skipped and a repeated one is tested again.

#include "collision_face.hpp"
#include "face_index_list.hpp"
#include "face_table.hpp"
#include "face_tests.hpp"
#include "float3.hpp"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ostrel::kernel {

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

// The same test as box_overlaps_face for one query box against many faces, with packed compares
// on the face record's first six floats (minimum, then maximum). Each lane tests a <= b; the
// tests maximum >= lo are turned round as -maximum <= -lo, which negation keeps exact, NaN
// failing every lane as before. Two overlapping loads cover the six floats.
class QueryBox {
public:
	QueryBox(Float3 p_lo, Float3 p_hi) :
			first_bounds(_mm_setr_ps(p_hi.x, p_hi.y, p_hi.z, -p_lo.x)),
			second_bounds(_mm_setr_ps(p_hi.z, -p_lo.x, -p_lo.y, -p_lo.z)) {}

	bool overlaps(const CollisionFace &p_face) const {
		static_assert(offsetof(CollisionFace, minimum) == 0 && offsetof(CollisionFace, maximum) == 3 * sizeof(float));
		const float *box = reinterpret_cast<const float *>(&p_face);
		// (min.x, min.y, min.z, -max.x) and (min.z, -max.x, -max.y, -max.z)
		const __m128 first = _mm_xor_ps(_mm_loadu_ps(box), _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, INT32_MIN)));
		const __m128 second = _mm_xor_ps(_mm_loadu_ps(box + 2), _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, INT32_MIN, INT32_MIN)));
		const __m128 inside = _mm_and_ps(_mm_cmple_ps(first, first_bounds), _mm_cmple_ps(second, second_bounds));
		return _mm_movemask_ps(inside) == 0xF;
	}

private:
	__m128 first_bounds;
	__m128 second_bounds;
};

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
	const QueryBox box(component_min(p_start, p_end), component_max(p_start, p_end));
	FaceHit hit;
	double best = std::numeric_limits<double>::infinity();
	visit_listed_faces(p_faces, p_indices, [&](int64_t p_index, const CollisionFace &p_face) {
		Float3 crossing;
		if (box.overlaps(p_face) && ray_crosses_face(p_face, p_start, p_end, crossing)) {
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
	const QueryBox box(component_min(p_start, p_end), component_max(p_start, p_end));
	bool blocked = false;
	visit_listed_faces(p_faces, p_indices, [&](int64_t, const CollisionFace &p_face) {
		Float3 crossing;
		blocked = box.overlaps(p_face) && ray_crosses_face(p_face, p_start, p_end, crossing);
		return !blocked;
	});
	return blocked;
}

// The sweep refuses input that would spread non-finite values into a contact: a point with a
// non-finite component, and a radius that is negative or has no finite float value.
inline bool sphere_sweep_is_valid(Float3 p_start, Float3 p_end, double p_radius) {
	return is_finite(p_start) && is_finite(p_end) && p_radius >= 0.0 && std::isfinite(static_cast<float>(p_radius));
}

// The point of the face's edges nearest to p_point and its distance from it; the earlier edge
// (a->b, b->c, c->a) wins a tie. The three edges are searched at once, one per lane, with the
// float operations of closest_point_on_segment and distance in the same order, so each lane holds
// exactly what those functions answer for its edge.
struct EdgePoint {
	Float3 point;
	double distance = 0.0;
};

inline EdgePoint nearest_edge_point(const CollisionFace &p_face, Float3 p_point) {
	const Float3 &a = p_face.a;
	const Float3 &b = p_face.b;
	const Float3 &c = p_face.c;
	// Lane i: edge i from its first vertex to its second; lane 3 is a zero-length edge, unused.
	const __m128 from_x = _mm_setr_ps(a.x, b.x, c.x, 0.0f);
	const __m128 from_y = _mm_setr_ps(a.y, b.y, c.y, 0.0f);
	const __m128 from_z = _mm_setr_ps(a.z, b.z, c.z, 0.0f);
	const __m128 to_x = _mm_setr_ps(b.x, c.x, a.x, 0.0f);
	const __m128 to_y = _mm_setr_ps(b.y, c.y, a.y, 0.0f);
	const __m128 to_z = _mm_setr_ps(b.z, c.z, a.z, 0.0f);
	const __m128 point_x = _mm_set1_ps(p_point.x);
	const __m128 point_y = _mm_set1_ps(p_point.y);
	const __m128 point_z = _mm_set1_ps(p_point.z);

	const __m128 e_x = _mm_sub_ps(to_x, from_x);
	const __m128 e_y = _mm_sub_ps(to_y, from_y);
	const __m128 e_z = _mm_sub_ps(to_z, from_z);
	const __m128 length_squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e_x, e_x), _mm_mul_ps(e_y, e_y)), _mm_mul_ps(e_z, e_z));
	const __m128 w_x = _mm_sub_ps(point_x, from_x);
	const __m128 w_y = _mm_sub_ps(point_y, from_y);
	const __m128 w_z = _mm_sub_ps(point_z, from_z);
	const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e_x, w_x), _mm_mul_ps(e_y, w_y)), _mm_mul_ps(e_z, w_z));
	const __m128 t = _mm_div_ps(along, length_squared);
	// The first vertex for a degenerate edge or t <= 0, the second for t >= 1, else from + e * t.
	const __m128 at_from = _mm_or_ps(_mm_cmplt_ps(length_squared, _mm_set1_ps(1e-20f)), _mm_cmple_ps(t, _mm_setzero_ps()));
	const __m128 at_to = _mm_andnot_ps(at_from, _mm_cmpge_ps(t, _mm_set1_ps(1.0f)));
	auto pick = [&](__m128 p_from, __m128 p_to, __m128 p_e) {
		const __m128 inner = _mm_add_ps(p_from, _mm_mul_ps(p_e, t));
		const __m128 end_or_inner = _mm_or_ps(_mm_and_ps(at_to, p_to), _mm_andnot_ps(at_to, inner));
		return _mm_or_ps(_mm_and_ps(at_from, p_from), _mm_andnot_ps(at_from, end_or_inner));
	};
	const __m128 q_x = pick(from_x, to_x, e_x);
	const __m128 q_y = pick(from_y, to_y, e_y);
	const __m128 q_z = pick(from_z, to_z, e_z);
	const __m128 d_x = _mm_sub_ps(q_x, point_x);
	const __m128 d_y = _mm_sub_ps(q_y, point_y);
	const __m128 d_z = _mm_sub_ps(q_z, point_z);
	const __m128 distances = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(d_x, d_x), _mm_mul_ps(d_y, d_y)), _mm_mul_ps(d_z, d_z)));

	alignas(16) float xs[4];
	alignas(16) float ys[4];
	alignas(16) float zs[4];
	alignas(16) float ds[4];
	_mm_store_ps(xs, q_x);
	_mm_store_ps(ys, q_y);
	_mm_store_ps(zs, q_z);
	_mm_store_ps(ds, distances);
	int nearest = 0;
	for (int edge = 1; edge < 3; edge++) {
		if (ds[edge] < ds[nearest]) {
			nearest = edge;
		}
	}
	return { { xs[nearest], ys[nearest], zs[nearest] }, static_cast<double>(ds[nearest]) };
}

// One sphere sweep: the sphere's path, and the best contact found so far. A later interior contact
// replaces the result when it is not farther; a later edge contact must also have an edge normal
// that leans further from its face normal (a smaller dot product) than that of every edge contact
// accepted before it.
class SphereSweep {
public:
	SphereSweep(Float3 p_start, Float3 p_end, double p_radius) :
			start(p_start), end(p_end), r(p_radius), rf(static_cast<float>(p_radius)), box(swept_box(p_start, p_end, rf)) {}

	void test_face(int64_t p_index, const CollisionFace &p_face) {
		if (!box.overlaps(p_face)) {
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
		} else if (end_offset < -PLANE_TOLERANCE) {
			// An edge contact needs the end centre strictly in front of the plane; tested before
			// the edge search, so that its closest points are found only for faces it can touch.
			take_edge_contact(p_index, p_face);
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

	static QueryBox swept_box(Float3 p_start, Float3 p_end, float p_rf) {
		const Float3 widening{ p_rf, p_rf, p_rf };
		return QueryBox(component_min(p_start, p_end) - widening, component_max(p_start, p_end) + widening);
	}

	void take_edge_contact(int64_t p_index, const CollisionFace &p_face) {
		const EdgePoint nearest = nearest_edge_point(p_face, start);
		const Float3 edge_point = nearest.point;
		if (distance(edge_point, end) > r) {
			return;
		}
		const double dist = nearest.distance; // |edge_point - start|
		if (dist > best) {
			return;
		}
		const Float3 edge_normal = unit_or_zero(end - edge_point);
		const double edge_dot = static_cast<double>(dot(edge_normal, p_face.normal));
		if (!(edge_dot < best_dot)) {
			return;
		}
		best_dot = edge_dot;
		best = dist;
		hit = { { p_index, edge_point, edge_normal, dist }, edge_point + edge_normal * rf };
	}

	Float3 start;
	Float3 end;
	double r;
	float rf;
	QueryBox box;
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
	visit_listed_faces(p_faces, p_indices, [&](int64_t p_index, const CollisionFace &p_face) {
		sweep.test_face(p_index, p_face);
		return true;
	});
	return sweep.result();
}

} // namespace ostrel::kernel
