#pragma once

// Walking support of a disc on the XZ plane: whether, for the whole of a straight step, walkable
// floor carries nine sample points of the disc (its centre and eight rim points at 45 degrees)
// at a fitting height: the floor plane between 3r below and r above each sample.

#include "collision_face.hpp"
#include "face_index_list.hpp"
#include "face_plane_height.hpp"
#include "face_table.hpp"
#include "float3.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrel::kernel {

// Upward (normal.y above 0.2, in double), not a wall, and with a usable inside test.
inline bool face_is_walkable(const CollisionFace &p_face) {
	return double(p_face.normal.y) > 0.2 && p_face.material != MATERIAL_WALL && p_face.inside_det > 0.0;
}

// cos and sin of (k - 1) * 2pi / 8 for the rim samples k = 1 to 8, with 2pi = 6.283185307179586,
// computed in double and rounded to single precision. Written out, so that every platform's
// library gives the same samples; the tests check them against the formula.
inline constexpr std::array<float, 8> RIM_COS{ 0x1p+0f, 0x1.6a09e6p-1f, 0x1.1a6264p-54f, -0x1.6a09e6p-1f, -0x1p+0f, -0x1.6a09e6p-1f, -0x1.a79394p-53f, 0x1.6a09e6p-1f };
inline constexpr std::array<float, 8> RIM_SIN{ 0.0f, 0x1.6a09e6p-1f, 0x1p+0f, 0x1.6a09e6p-1f, 0x1.1a6264p-53f, -0x1.6a09e6p-1f, -0x1p+0f, -0x1.6a09e6p-1f };

inline constexpr int WALK_SAMPLE_COUNT = 9;

// Sample 0 is the centre; sample k is (rf cos, 0, rf sin) of rim angle k - 1.
inline Float3 walk_sample_offset(int p_sample, float p_rf) {
	if (p_sample == 0) {
		return {};
	}
	return { p_rf * RIM_COS[size_t(p_sample - 1)], 0.0f, p_rf * RIM_SIN[size_t(p_sample - 1)] };
}

// The part [lo, hi] of the step (0 <= lo <= hi <= 1) during which one face carries one sample.
struct SupportInterval {
	double lo = 0.0;
	double hi = 1.0;
};

inline constexpr double BARYCENTRIC_TOLERANCE = 1e-5;
inline constexpr double COVERAGE_GAP = 1e-5;

// The normalised barycentric coordinates of a point's projection onto the face: the inside test's
// quantities divided by inside_det, and w = 1 - u - v. Heights y are the plane's, in single
// precision.
struct Barycentric {
	double u = 0.0;
	double v = 0.0;
	double w = 0.0;
};

inline Barycentric face_barycentric(const CollisionFace &p_face, Float3 p_point, float p_plane_y) {
	const Float3 d{ p_point.x - p_face.a.x, p_plane_y - p_face.a.y, p_point.z - p_face.a.z };
	const Float3 k = p_face.inside_cross;
	const Float3 e = p_face.inside_edge;
	const Float3 n = p_face.normal;
	const float u_numerator = (d.y * k.y + d.x * k.x) + d.z * k.z;
	const float v_numerator = ((d.y * e.z - d.z * e.y) * n.x + (d.z * e.x - d.x * e.z) * n.y) + (d.x * e.y - d.y * e.x) * n.z;
	const double u = double(u_numerator) / p_face.inside_det;
	const double v = double(v_numerator) / p_face.inside_det;
	return { u, v, 1.0 - u - v };
}

// Narrows r_interval to the t where a coordinate that runs linearly from p_c0 to p_c1 is at least
// -1e-5. False when that leaves nothing.
inline bool limit_by_coordinate(double p_c0, double p_c1, SupportInterval &r_interval) {
	const double delta = p_c1 - p_c0;
	if (std::fabs(delta) < 1e-12) {
		if (p_c0 < -BARYCENTRIC_TOLERANCE) {
			return false;
		}
	} else {
		const double t = (-BARYCENTRIC_TOLERANCE - p_c0) / delta;
		if (delta > 0.0) {
			if (t > r_interval.lo) {
				r_interval.lo = t;
			}
		} else if (t < r_interval.hi) {
			r_interval.hi = t;
		}
	}
	return !(r_interval.lo > r_interval.hi);
}

// The interval of the step from p_p0 to p_p1 during which the face carries the sample at a fitting
// height; false when there is none.
inline bool face_support_interval(const CollisionFace &p_face, Float3 p_p0, Float3 p_p1, double p_radius, SupportInterval &r_interval) {
	const float y0 = float(face_plane_height(p_face, p_p0));
	const float y1 = float(face_plane_height(p_face, p_p1));
	const Barycentric b0 = face_barycentric(p_face, p_p0, y0);
	const Barycentric b1 = face_barycentric(p_face, p_p1, y1);
	r_interval = {};
	if (!limit_by_coordinate(b0.u, b1.u, r_interval) || !limit_by_coordinate(b0.v, b1.v, r_interval) ||
			!limit_by_coordinate(b0.w, b1.w, r_interval)) {
		return false;
	}
	// The plane's height above the sample's own, plus r, changes linearly along the step: within 2r
	// at both ends of the interval, it stays between 3r below and r above the sample throughout.
	// A NaN (a non-finite radius) fails.
	const double e0 = double(y0) + p_radius - double(p_p0.y);
	const double e1 = double(y1) + p_radius - double(p_p1.y);
	const double at_hi = std::fabs((e1 - e0) * r_interval.hi + e0);
	const double at_lo = std::fabs((e1 - e0) * r_interval.lo + e0);
	const double limit = 2.0 * p_radius;
	return at_hi <= limit && at_lo <= limit;
}

// Whether the intervals cover the whole step, with gaps of at most 1e-5 bridged. Sorts them.
inline bool intervals_cover_step(std::vector<SupportInterval> &r_intervals) {
	std::sort(r_intervals.begin(), r_intervals.end(), [](const SupportInterval &p_a, const SupportInterval &p_b) {
		return p_a.lo < p_b.lo || (p_a.lo == p_b.lo && p_a.hi < p_b.hi);
	});
	double reach = 0.0;
	for (const SupportInterval &interval : r_intervals) {
		if (interval.lo > reach + COVERAGE_GAP) {
			return false;
		}
		if (interval.hi > reach) {
			reach = interval.hi;
		}
		if (reach >= 1.0 - COVERAGE_GAP) {
			return true;
		}
	}
	return false;
}

// The walkable faces are filtered once, and the interval storage is reserved once and reused for
// every sample; the test stops at the first sample that is not covered.
template <FaceIndexList Indices>
bool faces_support_planar_walk(const FaceTable &p_faces, Float3 p_start, Float3 p_end, double p_radius, const Indices &p_indices) {
	if (p_radius <= 0.0 || !is_finite(p_start) || !is_finite(p_end)) {
		return false;
	}
	std::vector<const CollisionFace *> walkable;
	walkable.reserve(size_t(p_indices.size()));
	visit_listed_faces(p_faces, p_indices, [&](int64_t, const CollisionFace &p_face) {
		if (face_is_walkable(p_face)) {
			walkable.push_back(&p_face);
		}
		return true;
	});
	if (walkable.empty()) {
		return false;
	}
	const float rf = float(p_radius);
	std::vector<SupportInterval> intervals;
	intervals.reserve(walkable.size());
	for (int sample = 0; sample < WALK_SAMPLE_COUNT; sample++) {
		const Float3 offset = walk_sample_offset(sample, rf);
		const Float3 p0 = p_start + offset;
		const Float3 p1 = p_end + offset;
		intervals.clear();
		for (const CollisionFace *face : walkable) {
			SupportInterval interval;
			if (face_support_interval(*face, p0, p1, p_radius, interval)) {
				intervals.push_back(interval);
			}
		}
		if (!intervals_cover_step(intervals)) {
			return false;
		}
	}
	return true;
}

// The candidate box of the indexed walking test: 2r beyond the step in X and Z, 3r in Y, with 2r
// and 3r computed in double and rounded to single precision.
struct WalkQueryBox {
	Float3 minimum;
	Float3 maximum;
};

inline WalkQueryBox walking_query_box(Float3 p_start, Float3 p_end, double p_radius) {
	const float w2 = float(2.0 * p_radius);
	const float w3 = float(3.0 * p_radius);
	const Float3 lo = component_min(p_start, p_end);
	const Float3 hi = component_max(p_start, p_end);
	return { { lo.x - w2, lo.y - w3, lo.z - w2 }, { hi.x + w2, hi.y + w3, hi.z + w2 } };
}

} // namespace ostrel::kernel
