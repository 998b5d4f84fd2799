#pragma once

// Geometry of a disc moving on the horizontal XZ plane, shared by the planar movement tests.
//
// During one step the disc's centre slides from O to O + d while t runs from 0 to 1; the radius
// stays fixed. Two yes-or-no tests serve route blocking; two contact tests give the earliest t and
// a contact normal. Planar vectors are float; the values the tests compare are widened to double
// and compared in double. Every comparison is written in the direction in which a NaN must fail
// it, so the order of the operands is part of the results.

#include "planar_vector.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::kernel {

// Motions with a squared length below this never touch a point (a length below 1e-4).
inline constexpr double MIN_MOTION_LENGTH_SQUARED = 1e-8;
// Edges shorter than this are met through their endpoints only.
inline constexpr double MIN_EDGE_LENGTH = 1e-6;
// Approach speeds along an edge's normal below this count as motion parallel to its line.
inline constexpr double MIN_LINE_APPROACH = 1e-7;
// A point this close to the centre (squared) has no direction of its own.
inline constexpr double MIN_RADIAL_LENGTH_SQUARED = 1e-6;

// One planar test's moving disc. The caller sets all_finite when its call starts; the contact tests
// clear it when they meet a value that is not finite, and nothing sets it back.
struct PlanarSweep {
	PlanarVector origin; // the centre at t = 0
	PlanarVector motion; // the centre moves by this over the step
	double radius = 0.0;
	bool all_finite = true;
};

struct DiscContact {
	bool hit = false;
	double t = 0.0; // the earliest contact parameter
	PlanarVector normal; // unit, from the obstacle toward the centre
};

// Whether the disc reaches p_point at some t in [0, 1] while it moves toward it.
inline bool disc_path_touches_point(const PlanarSweep &p_sweep, PlanarVector p_point) {
	const PlanarVector w = p_sweep.origin - p_point;
	const double a = dot(p_sweep.motion, p_sweep.motion);
	if (a < MIN_MOTION_LENGTH_SQUARED) {
		return false;
	}
	const double b = dot(w, p_sweep.motion);
	const double c = double(dot(w, w)) - p_sweep.radius * p_sweep.radius;
	if (c <= 0.0) {
		return b < 0.0; // already covering the point: touching it when closing in
	}
	if (b >= 0.0) {
		return false;
	}
	const double q = b * b - a * c;
	if (q < 0.0) {
		return false;
	}
	const double t = (-b - std::sqrt(q)) / a;
	return 0.0 <= t && t <= 1.0;
}

// Where the disc's rim first reaches the line through an edge, on the side of the line where the
// centre starts; t is 0 when the disc already overlaps the line.
struct EdgeLineReach {
	double t = 0.0;
	float side = 1.0f; // +1 when the centre starts on the left of the edge (or on its line), else -1
	PlanarVector normal; // the unit normal on the left of the edge
	double along = 0.0; // where along the edge, from its start, the rim reaches the line
};

// False when the motion runs parallel to the line, does not approach it, or reaches it after t = 1.
// p_length is the edge's length, at least the shortest edge.
inline bool disc_reaches_edge_line(const PlanarSweep &p_sweep, PlanarVector p_start, PlanarVector p_edge, double p_length, EdgeLineReach &r_reach) {
	const PlanarVector u = p_edge / static_cast<float>(p_length);
	const PlanarVector n{ -u.z, u.x };
	const double s = dot(p_sweep.origin - p_start, n);
	const double h = dot(p_sweep.motion, n);
	if (std::fabs(h) < MIN_LINE_APPROACH) {
		return false;
	}
	const double side = s >= 0.0 ? 1.0 : -1.0;
	if (side * h >= 0.0) {
		return false;
	}
	double t = (side * p_sweep.radius - s) / h;
	if (!(t > 0.0)) {
		t = 0.0;
	}
	if (t > 1.0) {
		return false;
	}
	const PlanarVector touching_centre = p_sweep.origin + p_sweep.motion * static_cast<float>(t);
	r_reach = { t, static_cast<float>(side), n, dot(touching_centre - p_start, u) };
	return true;
}

// Whether the disc reaches the segment from p_a to p_b at some t in [0, 1].
inline bool disc_path_crosses_edge(const PlanarSweep &p_sweep, PlanarVector p_a, PlanarVector p_b) {
	if (disc_path_touches_point(p_sweep, p_a) || disc_path_touches_point(p_sweep, p_b)) {
		return true;
	}
	const PlanarVector e = p_b - p_a;
	const double edge_length = length(e);
	if (edge_length < MIN_EDGE_LENGTH) {
		return false;
	}
	EdgeLineReach reach;
	if (!disc_reaches_edge_line(p_sweep, p_a, e, edge_length, reach)) {
		return false;
	}
	return 0.0 <= reach.along && reach.along <= edge_length;
}

// The earliest contact with p_point of a disc of p_contact_radius moving with the sweep; the
// sweep's own radius is not used, so that a caller can add an obstacle's radius.
inline DiscContact disc_contact_with_point(PlanarSweep &r_sweep, PlanarVector p_point, double p_contact_radius) {
	const PlanarVector w = r_sweep.origin - p_point;
	const double a = dot(r_sweep.motion, r_sweep.motion);
	const double b = dot(w, r_sweep.motion);
	const double radial_squared = dot(w, w);
	const double c = radial_squared - p_contact_radius * p_contact_radius;
	if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) {
		r_sweep.all_finite = false;
		return {};
	}
	if (a < MIN_MOTION_LENGTH_SQUARED) {
		return {};
	}
	if (c <= 0.0) {
		if (!(b < 0.0)) {
			return {}; // overlapping, but not closing in
		}
		const PlanarVector normal = radial_squared > MIN_RADIAL_LENGTH_SQUARED ? normalise(w) : -normalise(r_sweep.motion);
		return { true, 0.0, normal };
	}
	if (b >= 0.0) {
		return {};
	}
	const double q = b * b - c * a;
	if (q < 0.0) {
		return {};
	}
	const double t = (-b - std::sqrt(q)) / a;
	if (t < 0.0 || t > 1.0) {
		return {};
	}
	return { true, t, normalise(w + r_sweep.motion * static_cast<float>(t)) };
}

// The earliest contact of the sweep's disc with the segment from p_a to p_b. An endpoint contact
// wins a tie with the line contact, and the start point wins a tie with the end point.
inline DiscContact disc_contact_with_edge(PlanarSweep &r_sweep, PlanarVector p_a, PlanarVector p_b) {
	DiscContact best = disc_contact_with_point(r_sweep, p_a, r_sweep.radius);
	const DiscContact at_b = disc_contact_with_point(r_sweep, p_b, r_sweep.radius);
	if (at_b.hit && (!best.hit || best.t > at_b.t)) {
		best = at_b;
	}
	const PlanarVector e = p_b - p_a;
	const double edge_length = length(e);
	if (!std::isfinite(edge_length)) {
		r_sweep.all_finite = false;
		return {};
	}
	if (edge_length < MIN_EDGE_LENGTH) {
		return best;
	}
	EdgeLineReach reach;
	if (!disc_reaches_edge_line(r_sweep, p_a, e, edge_length, reach)) {
		return best;
	}
	if (reach.along < 0.0 || reach.along > edge_length) {
		return best;
	}
	if (best.hit && best.t <= reach.t) {
		return best;
	}
	return { true, reach.t, reach.normal * reach.side };
}

// What a sweep's disc can reach, for passing over distant obstacles cheaply: an edge that
// excludes_edge names meets the disc in none of the tests above (disc_path_crosses_edge answers
// false, disc_contact_with_edge no hit), and those tests would leave the all-finite flag as it is;
// excludes_triangle and excludes_rectangle say the same of every edge between their corners.
//
// Why that holds: the edges' XZ box lies farther than 2 (r + |d|) from the box of the centre's
// path, so in exact arithmetic every end point stays more than r from every centre of the step,
// with a quadratic gap far above float rounding, and a line contact would put a centre within
// r + rounding of the segment. The rounding of those tests grows with the distances, the edges'
// length and the coordinates' size, each by a few float ulps (about 1e-6 of them); the margin
// allows 1e-5 of each. Values below 1e17 keep every square of the tests finite; beyond that, and
// for any value that is not finite, nothing is excluded.
class DiscReach {
public:
	explicit DiscReach(const PlanarSweep &p_sweep) {
		const PlanarVector end = p_sweep.origin + p_sweep.motion;
		path_lo = { std::min(p_sweep.origin.x, end.x), std::min(p_sweep.origin.z, end.z) };
		path_hi = { std::max(p_sweep.origin.x, end.x), std::max(p_sweep.origin.z, end.z) };
		const float extent = std::max(std::fabs(p_sweep.motion.x), std::fabs(p_sweep.motion.z));
		const float size = std::max({ std::fabs(path_lo.x), std::fabs(path_lo.z), std::fabs(path_hi.x), std::fabs(path_hi.z) });
		const double margin = 2.0 * (p_sweep.radius + extent) + 1e-5 * size;
		if (p_sweep.radius >= 0.0 && margin < LIMIT && size < LIMIT && is_finite(end) && is_finite(p_sweep.origin)) {
			reach = static_cast<float>(margin) * (1.0f + 1e-6f); // rounded up
		}
	}

	bool excludes_edge(PlanarVector p_a, PlanarVector p_b) const {
		const float size = std::fabs(p_b.x - p_a.x) + std::fabs(p_b.z - p_a.z);
		return excludes_box({ std::min(p_a.x, p_b.x), std::min(p_a.z, p_b.z) }, { std::max(p_a.x, p_b.x), std::max(p_a.z, p_b.z) }, size);
	}

	bool excludes_triangle(PlanarVector p_a, PlanarVector p_b, PlanarVector p_c) const {
		const float size = (std::fabs(p_b.x - p_a.x) + std::fabs(p_c.x - p_a.x)) + (std::fabs(p_b.z - p_a.z) + std::fabs(p_c.z - p_a.z));
		const PlanarVector lo{ std::min(std::min(p_a.x, p_b.x), p_c.x), std::min(std::min(p_a.z, p_b.z), p_c.z) };
		const PlanarVector hi{ std::max(std::max(p_a.x, p_b.x), p_c.x), std::max(std::max(p_a.z, p_b.z), p_c.z) };
		return excludes_box(lo, hi, size);
	}

	// The rectangle with opposite corners p_a and p_b.
	bool excludes_rectangle(PlanarVector p_a, PlanarVector p_b) const { return excludes_edge(p_a, p_b); }

private:
	static constexpr float LIMIT = 1e17f;

	// p_size: at least the box's width plus its depth, and not finite when a corner is not.
	bool excludes_box(PlanarVector p_lo, PlanarVector p_hi, float p_size) const {
		if (!(p_size < LIMIT)) {
			return false;
		}
		const float gap = std::max(std::max(p_lo.x - path_hi.x, path_lo.x - p_hi.x), std::max(p_lo.z - path_hi.z, path_lo.z - p_hi.z));
		return gap > reach + 1e-5f * p_size && gap < LIMIT;
	}

	PlanarVector path_lo;
	PlanarVector path_hi;
	float reach = std::numeric_limits<float>::infinity(); // nothing is excluded
};

} // namespace ostrel::kernel
