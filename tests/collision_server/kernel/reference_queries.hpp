/*
 * Finds what a segment or a moving sphere meets among one-sided triangles named by an index list.
 * The ray narrows each face down by box, by side of the plane, by crossing point and by the inside
 * test; the sphere does the same with its radius added and turns to the edges when the crossing
 * misses the triangle. The rounding helpers at the top carry the float steps of both, so the order
 * of operations in them is part of the expected result.
 */
#pragma once

// An independent reference of the kernel's face queries, written straight from the rules.
//
// Every float step is computed in double and rounded once to float. Double carries more than
// twice float's precision plus two bits, so each step equals the correctly rounded float
// operation: the reference reaches the kernel's bits by another road. It reads the kernel's face
// records as plain data and shares none of its arithmetic.

#include "kernel/collision_face.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace reference {

using ostrel::kernel::CollisionFace;
using ostrel::kernel::Float3;

inline float add(float p_a, float p_b) { return static_cast<float>(double(p_a) + double(p_b)); }
inline float sub(float p_a, float p_b) { return static_cast<float>(double(p_a) - double(p_b)); }
inline float mul(float p_a, float p_b) { return static_cast<float>(double(p_a) * double(p_b)); }
inline float div(float p_a, float p_b) { return static_cast<float>(double(p_a) / double(p_b)); }
inline float root(float p_a) { return static_cast<float>(std::sqrt(double(p_a))); }

inline Float3 vsub(Float3 p, Float3 q) { return { sub(p.x, q.x), sub(p.y, q.y), sub(p.z, q.z) }; }
// The product and the sum round separately; a fused multiply-add would round once and could differ
// in the last bit.
inline Float3 vmuladd(Float3 p_scaled, float p_s, Float3 p_base) {
	return { add(mul(p_scaled.x, p_s), p_base.x), add(mul(p_scaled.y, p_s), p_base.y), add(mul(p_scaled.z, p_s), p_base.z) };
}
// The order is fixed as x plus y, then z, since another grouping can round differently.
inline float vdot(Float3 p, Float3 q) { return add(add(mul(p.x, q.x), mul(p.y, q.y)), mul(p.z, q.z)); }
inline Float3 vcross(Float3 p, Float3 q) {
	return { sub(mul(p.y, q.z), mul(p.z, q.y)), sub(mul(p.z, q.x), mul(p.x, q.z)), sub(mul(p.x, q.y), mul(p.y, q.x)) };
}
// The root is rounded to float before it widens, so distances that are equal as floats compare as
// ties.
inline double vdistance(Float3 p, Float3 q) {
	const Float3 d = vsub(p, q);
	return root(vdot(d, d));
}

// -1 front, 0 on, +1 behind.
inline int side(double p_s) { return p_s < -0.00001 ? -1 : (p_s > 0.00001 ? 1 : 0); }

// Weighs the point against two edges without dividing by the determinant, so the limits are 0 and
// inside_det instead of 0 and 1. Borders belong to the triangle: with a determinant of 4, weights
// 1 and 3 still pass.
inline bool inside(Float3 p, const CollisionFace &f) {
	const Float3 d = vsub(p, f.a);
	const double u = vdot(d, f.inside_cross);
	if (u < 0.0 || u > f.inside_det) {
		return false;
	}
	const double v = vdot(vcross(d, f.inside_edge), f.normal);
	// Written as tests that must hold, so a NaN in the point makes the answer false even though it
	// slips through the comparisons above.
	return v >= 0.0 && u + v <= f.inside_det;
}

inline bool plane_point(Float3 s, Float3 e, const CollisionFace &f, bool segment, Float3 &r_point) {
	const Float3 d = vsub(e, s);
	const double denom = vdot(d, f.normal);
	// A direction nearly along the plane has no dependable crossing and would make the division
	// below blow up.
	if (std::fabs(denom) < 0.00001) {
		return false;
	}
	const double t = double(vdot(vsub(f.a, s), f.normal)) / denom;
	// Only the ray limits the crossing to the segment; the sphere passes false.
	if (segment && (t < 0.0 || t > 1.0)) {
		return false;
	}
	r_point = vmuladd(d, static_cast<float>(t), s);
	return true;
}

inline Float3 closest(Float3 p, Float3 a, Float3 b) {
	const Float3 e = vsub(b, a);
	const float l = vdot(e, e);
	// An edge with almost no length is treated as its first point, which avoids dividing by a
	// value near zero.
	if (l < 1e-20f) {
		return a;
	}
	const float t = div(vdot(e, vsub(p, a)), l);
	if (t <= 0.0f) {
		return a;
	}
	if (t >= 1.0f) {
		return b;
	}
	return vmuladd(e, t, a);
}

struct Hit {
	int64_t face = -1;
	Float3 position;
	Float3 normal;
	double distance = 0.0;
	Float3 final_centre;
	bool edge = false; // sphere only: the contact is with an edge
};

inline bool usable(const std::vector<CollisionFace> &faces, int64_t i) {
	return i >= 0 && i < int64_t(faces.size());
}

inline bool in_box(const CollisionFace &f, Float3 lo, Float3 hi) {
	return f.maximum.x >= lo.x && hi.x >= f.minimum.x && f.maximum.y >= lo.y && hi.y >= f.minimum.y &&
			f.maximum.z >= lo.z && hi.z >= f.minimum.z;
}

// Steps of the ray up to the inside test; true with the crossing point when the face is hit.
inline bool ray_face(const CollisionFace &f, Float3 s, Float3 e, Float3 &r_point) {
	// fmin and fmax ignore a single NaN, so a NaN end point does not fail the box test by itself;
	// the inside test turns it away later.
	const Float3 lo{ std::fmin(s.x, e.x), std::fmin(s.y, e.y), std::fmin(s.z, e.z) };
	const Float3 hi{ std::fmax(s.x, e.x), std::fmax(s.y, e.y), std::fmax(s.z, e.z) };
	if (!in_box(f, lo, hi)) {
		return false;
	}
	const int start_side = side(vdot(vsub(f.a, s), f.normal));
	// A start behind the plane, or both ends on the same side, cannot hit. A start 0.000005 behind
	// counts as on the plane and gets past here, but if the segment leads further behind, its t is
	// negative and plane_point rejects it.
	if (start_side == 1 || side(vdot(vsub(f.a, e), f.normal)) == start_side) {
		return false;
	}
	return plane_point(s, e, f, true, r_point) && inside(r_point, f);
}

inline Hit ray(const std::vector<CollisionFace> &faces, Float3 s, Float3 e, const std::vector<int64_t> &indices) {
	Hit hit;
	double best = std::numeric_limits<double>::infinity();
	for (int64_t i : indices) {
		Float3 p;
		if (usable(faces, i) && ray_face(faces[i], s, e, p)) {
			const double dist = vdistance(p, s);
			// Strictly nearer, so a tie stays with the face listed first.
			if (best > dist) {
				best = dist;
				hit = { i, p, faces[i].normal, dist, {}, false };
			}
		}
	}
	return hit;
}

inline bool ray_blocked(const std::vector<CollisionFace> &faces, Float3 s, Float3 e, const std::vector<int64_t> &indices) {
	for (int64_t i : indices) {
		Float3 p;
		if (usable(faces, i) && ray_face(faces[i], s, e, p)) {
			return true;
		}
	}
	return false;
}

inline Hit sphere(const std::vector<CollisionFace> &faces, Float3 s, Float3 e, double radius, const std::vector<int64_t> &indices) {
	Hit hit;
	const float rf = static_cast<float>(radius);
	const Float3 lo{ sub(std::fmin(s.x, e.x), rf), sub(std::fmin(s.y, e.y), rf), sub(std::fmin(s.z, e.z), rf) };
	const Float3 hi{ add(std::fmax(s.x, e.x), rf), add(std::fmax(s.y, e.y), rf), add(std::fmax(s.z, e.z), rf) };
	double best = std::numeric_limits<double>::infinity();
	double best_dot = 1.0;
	for (int64_t i : indices) {
		if (!usable(faces, i) || !in_box(faces[i], lo, hi)) {
			continue;
		}
		const CollisionFace &f = faces[i];
		const double end_dot = vdot(vsub(f.a, e), f.normal);
		// Adding the radius asks whether the sphere at its end reaches the plane. With the end
		// centre 2 in front and radius 0.5 the sum is -1.5, still in front, and the face is
		// skipped; at 0.3 in front it is 0.2, which counts as behind.
		const int end_side = side(end_dot + radius);
		const int start_side = side(vdot(vsub(f.a, s), f.normal));
		if (end_side == start_side || end_side == -1) {
			continue;
		}
		// Moves the end one radius against the normal, to the point of the sphere that meets the
		// plane first.
		const Float3 shifted_end{ sub(e.x, mul(rf, f.normal.x)), sub(e.y, mul(rf, f.normal.y)), sub(e.z, mul(rf, f.normal.z)) };
		Float3 p;
		if (!plane_point(s, shifted_end, f, false, p)) {
			continue;
		}
		if (inside(p, f)) {
			const double dist = vdistance(p, s);
			// Unlike the ray, an equal distance replaces the kept hit, so a tie goes to the face
			// listed last.
			if (dist <= best) {
				best = dist;
				hit = { i, p, f.normal, dist, vmuladd(f.normal, rf, p), false };
			}
			continue;
		}
		// The edge point is the one nearest to the start, while the radius test below measures it
		// from the end. On equal distances the earlier edge stays.
		const Float3 candidates[3] = { closest(s, f.a, f.b), closest(s, f.b, f.c), closest(s, f.c, f.a) };
		Float3 q = candidates[0];
		for (int k = 1; k < 3; k++) {
			if (vdistance(candidates[k], s) < vdistance(q, s)) {
				q = candidates[k];
			}
		}
		if (vdistance(q, e) > radius) {
			continue;
		}
		const double dq = vdistance(q, s);
		if (dq > best) {
			continue;
		}
		const Float3 to_end = vsub(e, q);
		// Stays zero when the end lies on the edge point or the difference is not finite, which
		// avoids dividing by zero.
		Float3 m{};
		const float len = root(vdot(to_end, to_end));
		if (std::isfinite(to_end.x) && std::isfinite(to_end.y) && std::isfinite(to_end.z) && len != 0.0f) {
			m = { div(to_end.x, len), div(to_end.y, len), div(to_end.z, len) };
		}
		const double d = vdot(m, f.normal);
		// Besides being no farther than the best hit, an edge contact needs a smaller dot than the
		// last edge contact kept, and the end centre must lie in front of the plane. Face contacts
		// leave best_dot as it is.
		if (d < best_dot && end_dot < -0.00001) {
			best_dot = d;
			best = dq;
			hit = { i, q, m, dq, vmuladd(m, rf, q), true };
		}
	}
	return hit;
}

} // namespace reference
