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
#include "float3_lanes.hpp"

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

// The sweep reads the face record's vectors a, b, c, normal, inside_edge and inside_cross as four
// floats each; every one of them is followed by more of the record.
static_assert(offsetof(CollisionFace, a) < offsetof(CollisionFace, inside_cross) && offsetof(CollisionFace, b) < offsetof(CollisionFace, inside_cross) &&
		offsetof(CollisionFace, c) < offsetof(CollisionFace, inside_cross) && offsetof(CollisionFace, normal) < offsetof(CollisionFace, inside_cross) &&
		offsetof(CollisionFace, inside_edge) < offsetof(CollisionFace, inside_cross) &&
		offsetof(CollisionFace, inside_cross) + 4 * sizeof(float) <= sizeof(CollisionFace));

// A point in every lane of three registers, one per coordinate.
struct SpreadPoint {
	explicit SpreadPoint(Float3 p_point) :
			x(_mm_set1_ps(p_point.x)), y(_mm_set1_ps(p_point.y)), z(_mm_set1_ps(p_point.z)) {}

	__m128 x;
	__m128 y;
	__m128 z;
};

// The point of the face's edges nearest to a point and its distance from it; the earlier edge
// (a->b, b->c, c->a) wins a tie. The three edges are searched at once, one per lane, with the
// float operations of closest_point_on_segment and distance in the same order, so each lane holds
// exactly what those functions answer for its edge.
struct EdgePoint {
	Float3Lanes point;
	double distance = 0.0;
};

// Always inlined into its one caller: a call would spill the sweep's registers for every face.
[[gnu::always_inline]] inline EdgePoint nearest_edge_point(const CollisionFace &p_face, const SpreadPoint &p_point) {
	// Lane i: edge i from its first vertex to its second; lane 3 is a zero-length edge at the
	// origin, unused. The vertices (a, b, c) are turned into one register per coordinate.
	const __m128 a = load_lanes_followed(p_face.a).lanes; // a.x, a.y, a.z, b.x
	const __m128 b = load_lanes_followed(p_face.b).lanes; // b.x, b.y, b.z, c.x
	const __m128 c = load_lanes_followed(p_face.c).lanes; // c.x, c.y, c.z, -
	const __m128 xy_ab = _mm_unpacklo_ps(a, b); // a.x, b.x, a.y, b.y
	const __m128 xy_c = _mm_unpacklo_ps(c, _mm_setzero_ps()); // c.x, 0, c.y, 0
	const __m128 z_ab = _mm_unpackhi_ps(a, b); // a.z, b.z, -, -
	const __m128 z_c = _mm_unpackhi_ps(c, _mm_setzero_ps()); // c.z, 0, -, 0
	const __m128 from_x = _mm_movelh_ps(xy_ab, xy_c);
	const __m128 from_y = _mm_movehl_ps(xy_c, xy_ab);
	const __m128 from_z = _mm_movelh_ps(z_ab, z_c);
	const __m128 to_x = _mm_shuffle_ps(from_x, from_x, _MM_SHUFFLE(3, 0, 2, 1));
	const __m128 to_y = _mm_shuffle_ps(from_y, from_y, _MM_SHUFFLE(3, 0, 2, 1));
	const __m128 to_z = _mm_shuffle_ps(from_z, from_z, _MM_SHUFFLE(3, 0, 2, 1));

	const __m128 e_x = _mm_sub_ps(to_x, from_x);
	const __m128 e_y = _mm_sub_ps(to_y, from_y);
	const __m128 e_z = _mm_sub_ps(to_z, from_z);
	const __m128 length_squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e_x, e_x), _mm_mul_ps(e_y, e_y)), _mm_mul_ps(e_z, e_z));
	const __m128 w_x = _mm_sub_ps(p_point.x, from_x);
	const __m128 w_y = _mm_sub_ps(p_point.y, from_y);
	const __m128 w_z = _mm_sub_ps(p_point.z, from_z);
	const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e_x, w_x), _mm_mul_ps(e_y, w_y)), _mm_mul_ps(e_z, w_z));
	const __m128 t = _mm_div_ps(along, length_squared);
	// The first vertex for a degenerate edge or t <= 0, the second for t >= 1, else from + e * t.
	const __m128 at_from = _mm_or_ps(_mm_cmplt_ps(length_squared, _mm_set1_ps(1e-20f)), _mm_cmple_ps(t, _mm_setzero_ps()));
	const __m128 at_to = _mm_andnot_ps(at_from, _mm_cmpge_ps(t, _mm_set1_ps(1.0f)));
	const __m128 between = _mm_andnot_ps(_mm_or_ps(at_from, at_to), _mm_castsi128_ps(_mm_set1_epi32(-1)));
	auto pick = [&](__m128 p_from, __m128 p_to, __m128 p_e) {
		const __m128 inner = _mm_add_ps(p_from, _mm_mul_ps(p_e, t));
		return _mm_or_ps(_mm_or_ps(_mm_and_ps(at_from, p_from), _mm_and_ps(at_to, p_to)), _mm_and_ps(between, inner));
	};
	const __m128 q_x = pick(from_x, to_x, e_x);
	const __m128 q_y = pick(from_y, to_y, e_y);
	const __m128 q_z = pick(from_z, to_z, e_z);
	const __m128 d_x = _mm_sub_ps(q_x, p_point.x);
	const __m128 d_y = _mm_sub_ps(q_y, p_point.y);
	const __m128 d_z = _mm_sub_ps(q_z, p_point.z);
	const __m128 distances = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(d_x, d_x), _mm_mul_ps(d_y, d_y)), _mm_mul_ps(d_z, d_z)));

	alignas(16) float xs[4];
	alignas(16) float ys[4];
	alignas(16) float zs[4];
	alignas(16) float ds[4];
	_mm_store_ps(xs, q_x);
	_mm_store_ps(ys, q_y);
	_mm_store_ps(zs, q_z);
	_mm_store_ps(ds, distances);
	int nearest = ds[1] < ds[0] ? 1 : 0;
	if (ds[2] < ds[nearest]) {
		nearest = 2;
	}
	return { { _mm_setr_ps(xs[nearest], ys[nearest], zs[nearest], 0.0f) }, static_cast<double>(ds[nearest]) };
}

// One sphere sweep: the sphere's path, and the best contact found so far. A later interior contact
// replaces the result when it is not farther; a later edge contact must also have an edge normal
// that leans further from its face normal (a smaller dot product) than that of every edge contact
// accepted before it.
//
// The face tests are those of face_tests.hpp and float3.hpp, done on lanes: the same float
// operations in the same order.
class SphereSweep {
public:
	SphereSweep(Float3 p_start, Float3 p_end, double p_radius) :
			start(lanes_of(p_start)), end(lanes_of(p_end)), spread_start(p_start), r(p_radius), rf(static_cast<float>(p_radius)), box(swept_box(p_start, p_end, rf)) {}

	// The box test, run in the loop over the faces; most faces end there.
	bool box_overlaps(const CollisionFace &p_face) const { return box.overlaps(p_face); }

	// The rest of the face's tests, once its box overlaps the sweep's. Kept out of the loop, so that
	// the loop keeps its values in registers for the faces the box test rejects.
	[[gnu::noinline]] void test_face(int64_t p_index, const CollisionFace &p_face) {
		const Float3Lanes a = load_lanes_followed(p_face.a);
		const Float3Lanes n = load_lanes_followed(p_face.normal);
		const __m128d offsets = plane_offsets(a, n);
		if (!sides_let_face_through(offsets)) {
			return;
		}
		// The line from start towards end - rf * n meets the plane (not limited to the segment).
		const Float3Lanes d = (end - n * rf) - start;
		const double denom = static_cast<double>(dot(d, n));
		if (std::fabs(denom) < PLANE_TOLERANCE) {
			return;
		}
		const double start_offset = _mm_cvtsd_f64(_mm_unpackhi_pd(offsets, offsets));
		const Float3Lanes crossing = start + d * static_cast<float>(start_offset / denom);
		if (point_in_face(crossing, a, n, p_face)) {
			take_interior_contact(p_index, n, crossing);
		} else if (_mm_cvtsd_f64(offsets) < -PLANE_TOLERANCE) {
			// An edge contact needs the end centre strictly in front of the plane; tested before
			// the edge search, so that its closest points are found only for faces it can touch.
			take_edge_contact(p_index, n, p_face);
		}
	}

	SphereHit result() const {
		if (hit_face < 0) {
			return {};
		}
		const Float3 position = float3_of(hit_position);
		const Float3 normal = float3_of(hit_normal);
		return { { hit_face, position, normal, best }, position + normal * rf };
	}

private:
	static QueryBox swept_box(Float3 p_start, Float3 p_end, float p_rf) {
		const Float3 widening{ p_rf, p_rf, p_rf };
		return QueryBox(component_min(p_start, p_end) - widening, component_max(p_start, p_end) + widening);
	}

	// (a - end) . n in lane 0 and (a - start) . n in lane 1, each widened to double.
	__m128d plane_offsets(Float3Lanes p_a, Float3Lanes p_n) const {
		const __m128 end_terms = _mm_mul_ps((p_a - end).lanes, p_n.lanes);
		const __m128 start_terms = _mm_mul_ps((p_a - start).lanes, p_n.lanes);
		const __m128 xy_terms = _mm_unpacklo_ps(end_terms, start_terms); // end x, start x, end y, start y
		const __m128 z_terms = _mm_unpackhi_ps(end_terms, start_terms); // end z, start z, -, -
		return _mm_cvtps_pd(_mm_add_ps(_mm_add_ps(xy_terms, _mm_movehl_ps(xy_terms, xy_terms)), z_terms));
	}

	// The end class is the side class of (a - end) . n + r, the start class that of (a - start) . n;
	// the face goes on to the plane test unless the two are equal or the end class is front.
	bool sides_let_face_through(__m128d p_offsets) const {
		const __m128d sides = _mm_add_sd(p_offsets, _mm_set_sd(r));
		// Bit 0 for the end, bit 1 for the start.
		const int front = _mm_movemask_pd(_mm_cmplt_pd(sides, _mm_set1_pd(-PLANE_TOLERANCE)));
		const int behind = _mm_movemask_pd(_mm_cmpgt_pd(sides, _mm_set1_pd(PLANE_TOLERANCE)));
		const bool end_front = (front & 0b01) != 0;
		const bool same_class = behind == 0b11 || (front | behind) == 0 || front == 0b11;
		return !end_front && !same_class;
	}

	// point_in_face on lanes.
	static bool point_in_face(Float3Lanes p_point, Float3Lanes p_a, Float3Lanes p_n, const CollisionFace &p_face) {
		const Float3Lanes d = p_point - p_a;
		const double u = static_cast<double>(dot(d, load_lanes_followed(p_face.inside_cross)));
		if (!(u >= 0.0 && u <= p_face.inside_det)) {
			return false;
		}
		const double v = static_cast<double>(dot(cross(d, load_lanes_followed(p_face.inside_edge)), p_n));
		return v >= 0.0 && u + v <= p_face.inside_det;
	}

	void take_interior_contact(int64_t p_index, Float3Lanes p_n, Float3Lanes p_crossing) {
		const double dist = static_cast<double>(length(p_crossing - start));
		if (dist > best) {
			return;
		}
		best = dist;
		accept(p_index, p_crossing, p_n);
	}

	void take_edge_contact(int64_t p_index, Float3Lanes p_n, const CollisionFace &p_face) {
		const EdgePoint nearest = nearest_edge_point(p_face, spread_start);
		const Float3Lanes to_end = end - nearest.point;
		const float reach = length(to_end);
		if (static_cast<double>(reach) > r) {
			return;
		}
		const double dist = nearest.distance; // |edge point - start|
		if (dist > best) {
			return;
		}
		// unit_or_zero(to_end), whose length is reach. Here reach is at most r (finite) or NaN; a
		// finite reach means finite components, and a NaN one a NaN component. So to_end is finite
		// with a nonzero length exactly when reach > 0.
		const Float3Lanes edge_normal = reach > 0.0f ? to_end / reach : Float3Lanes{ _mm_setzero_ps() };
		const double edge_dot = static_cast<double>(dot(edge_normal, p_n));
		if (!(edge_dot < best_dot)) {
			return;
		}
		best_dot = edge_dot;
		best = dist;
		accept(p_index, nearest.point, edge_normal);
	}

	void accept(int64_t p_index, Float3Lanes p_position, Float3Lanes p_normal) {
		hit_face = p_index;
		hit_position = p_position;
		hit_normal = p_normal;
	}

	Float3Lanes start;
	Float3Lanes end;
	SpreadPoint spread_start;
	double r;
	float rf;
	QueryBox box;
	// The accepted contact: its face (-1 for none), its distance (best), position and normal. The
	// centre at contact, position + rf * normal, is found once the sweep is done.
	double best = std::numeric_limits<double>::infinity();
	double best_dot = 1.0;
	int64_t hit_face = -1;
	Float3Lanes hit_position;
	Float3Lanes hit_normal;
};

// The contact of a sphere of p_radius moving from p_start to p_end with a face interior or edge.
template <FaceIndexList Indices>
SphereHit sweep_sphere(const FaceTable &p_faces, Float3 p_start, Float3 p_end, double p_radius, const Indices &p_indices) {
	if (!sphere_sweep_is_valid(p_start, p_end, p_radius)) {
		return {};
	}
	SphereSweep sweep(p_start, p_end, p_radius);
	visit_listed_faces(p_faces, p_indices, [&](int64_t p_index, const CollisionFace &p_face) {
		if (sweep.box_overlaps(p_face)) {
			sweep.test_face(p_index, p_face);
		}
		return true;
	});
	return sweep.result();
}

} // namespace ostrel::kernel
