// Walking support on plain data: the nine samples, the walkable-face filter, the height window,
// seams and gaps between faces, and a randomised comparison with an independent reference.

#include "test_faces.hpp"

#include "kernel/walking_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <span>
#include <vector>

namespace {

using namespace ostrel::kernel;
using kernel_test::make_face;
using kernel_test::make_table;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<int64_t> every_index(const std::vector<CollisionFace> &p_faces) {
	std::vector<int64_t> indices(p_faces.size());
	std::iota(indices.begin(), indices.end(), 0);
	return indices;
}

bool supported(const std::vector<CollisionFace> &p_faces, Float3 p_start, Float3 p_end, double p_radius) {
	const FaceTable table = make_table(p_faces);
	const std::vector<int64_t> indices = every_index(p_faces);
	return faces_support_planar_walk(table, p_start, p_end, p_radius, std::span<const int64_t>(indices));
}

// An upward floor rectangle [x0, x1] x [z0, z1] at height y, as two triangles.
void add_floor(std::vector<CollisionFace> &r_faces, float p_x0, float p_z0, float p_x1, float p_z1, float p_y = 0.0f, int64_t p_material = 7) {
	r_faces.push_back(make_face({ p_x0, p_y, p_z0 }, { p_x0, p_y, p_z1 }, { p_x1, p_y, p_z0 }, p_material));
	r_faces.push_back(make_face({ p_x1, p_y, p_z1 }, { p_x1, p_y, p_z0 }, { p_x0, p_y, p_z1 }, p_material));
}

std::vector<CollisionFace> big_floor(float p_y = 0.0f, int64_t p_material = 7) {
	std::vector<CollisionFace> faces;
	add_floor(faces, -50, -50, 50, 50, p_y, p_material);
	return faces;
}

// cos and sin of k * 6.283185307179586 / 8, correctly rounded to double. Near the axes they are
// the tiny remainders of a rounded pi, where some platforms' libraries are several thousand ulps
// off (mingw-w64 answers 6.12303e-17 for the cosine of a rounded pi / 2).
constexpr double RIM_ANGLE_COS[8] = { 1.0, 0.7071067811865476, 6.123233995736766e-17, -0.7071067811865475, -1.0, -0.7071067811865477, -1.8369701987210297e-16, 0.7071067811865474 };
constexpr double RIM_ANGLE_SIN[8] = { 0.0, 0.7071067811865475, 1.0, 0.7071067811865476, 1.2246467991473532e-16, -0.7071067811865475, -1.0, -0.7071067811865477 };

TEST(walking_support, rim_samples_are_the_rounded_cosines_and_sines) {
	for (int k = 0; k < 8; k++) {
		EXPECT_EQ(RIM_COS[size_t(k)], float(RIM_ANGLE_COS[k])) << k;
		EXPECT_EQ(RIM_SIN[size_t(k)], float(RIM_ANGLE_SIN[k])) << k;
	}
	const Float3 offset = walk_sample_offset(3, 2.0f);
	EXPECT_EQ(offset.x, 2.0f * 0x1.1a6264p-54f); // not zero: cos of a rounded pi / 2
	EXPECT_EQ(offset.z, 2.0f);
}

TEST(walking_support, a_large_flat_floor_supports_a_step_unless_it_is_not_walkable) {
	EXPECT_TRUE(supported(big_floor(), { 0, 1, 0 }, { 3, 1, 2 }, 0.5));
	EXPECT_FALSE(supported(big_floor(0.0f, MATERIAL_WALL), { 0, 1, 0 }, { 3, 1, 2 }, 0.5));
	std::vector<CollisionFace> steep = big_floor();
	for (CollisionFace &face : steep) {
		face.normal.y = 0.2f;
		EXPECT_TRUE(face_is_walkable(face)); // 0.2f lies just above 0.2
		face.normal.y = std::nextafter(0.2f, 0.0f);
		EXPECT_FALSE(face_is_walkable(face));
		face.normal.y = -1.0f;
	}
	EXPECT_FALSE(supported(steep, { 0, 1, 0 }, { 3, 1, 2 }, 0.5));
	std::vector<CollisionFace> no_inside = big_floor();
	for (CollisionFace &face : no_inside) {
		face.inside_det = 0.0;
	}
	EXPECT_FALSE(supported(no_inside, { 0, 1, 0 }, { 3, 1, 2 }, 0.5));
}

TEST(walking_support, the_floor_plane_may_lie_from_3r_below_to_r_above_the_centre) {
	const struct {
		float centre_y;
		bool supported;
	} cases[] = {
		{ 1.5f, true }, // 3r above the floor
		{ std::nextafter(1.5f, 2.0f), false },
		{ -0.5f, true }, // r below the floor
		{ std::nextafter(-0.5f, -1.0f), false },
		{ 0.5f, true },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(supported(big_floor(), { 0, c.centre_y, 0 }, { 4, c.centre_y, 0 }, 0.5), c.supported) << c.centre_y;
	}
	// A step that climbs out of the window along the way is refused at its far end.
	EXPECT_TRUE(supported(big_floor(), { 0, 0.5f, 0 }, { 4, 1.5f, 0 }, 0.5));
	EXPECT_FALSE(supported(big_floor(), { 0, 0.5f, 0 }, { 4, 1.6f, 0 }, 0.5));
}

TEST(walking_support, a_sloped_walkable_face_carries_a_step_along_it) {
	// A ramp rising one unit per two along X: normal.y about 0.89.
	std::vector<CollisionFace> ramp;
	ramp.push_back(make_face({ -20, -10, -20 }, { -20, -10, 20 }, { 20, 10, -20 }));
	ramp.push_back(make_face({ 20, 10, 20 }, { 20, 10, -20 }, { -20, -10, 20 }));
	EXPECT_TRUE(supported(ramp, { 0, 0.5f, 0 }, { 4, 2.5f, 0 }, 0.5));
	EXPECT_FALSE(supported(ramp, { 0, 0.5f, 0 }, { 4, 0.5f, 0 }, 0.5)); // walks into the air beside it
}

TEST(walking_support, a_seam_between_two_faces_is_bridged_and_a_gap_is_not) {
	std::vector<CollisionFace> seam;
	add_floor(seam, -20, -20, 2, 20);
	add_floor(seam, 2, -20, 20, 20);
	EXPECT_TRUE(supported(seam, { 0, 1, 0 }, { 4, 1, 0 }, 0.5));
	std::vector<CollisionFace> gap;
	add_floor(gap, -20, -20, 2, 20);
	add_floor(gap, 2.01f, -20, 20, 20);
	EXPECT_FALSE(supported(gap, { 0, 1, 0 }, { 4, 1, 0 }, 0.5));
	// The centre alone crosses the gap's line where the disc stands: with start == end on a gap
	// line, only the samples over it fail.
	EXPECT_FALSE(supported(gap, { 2.005f, 1, 0 }, { 2.005f, 1, 0 }, 0.5));
}

TEST(walking_support, steps_that_leave_the_floor_fail) {
	std::vector<CollisionFace> floor;
	add_floor(floor, -10, -10, 10, 10);
	EXPECT_TRUE(supported(floor, { 0, 1, 0 }, { 9.5f, 1, 0 }, 0.5));
	// The rim passes the edge just before the end.
	EXPECT_FALSE(supported(floor, { 0, 1, 0 }, { 9.51f, 1, 0 }, 0.5));
	// The centre stays on the floor, the rim does not.
	EXPECT_FALSE(supported(floor, { 9.6f, 1, 0 }, { 9.6f, 1, 5 }, 0.5));
}

// A floor of 0.5-unit cells, with the cell under one point left out.
std::vector<CollisionFace> tiled_floor_without(Float3 p_hole) {
	std::vector<CollisionFace> faces;
	for (int i = -8; i < 8; i++) {
		for (int j = -8; j < 8; j++) {
			const float x0 = float(i) * 0.5f;
			const float z0 = float(j) * 0.5f;
			if (p_hole.x >= x0 && p_hole.x < x0 + 0.5f && p_hole.z >= z0 && p_hole.z < z0 + 0.5f) {
				continue;
			}
			add_floor(faces, x0, z0, x0 + 0.5f, z0 + 0.5f);
		}
	}
	return faces;
}

TEST(walking_support, each_of_the_nine_samples_fails_on_its_own) {
	const Float3 centre{ 0.1f, 1.0f, 0.1f };
	const float rf = 1.0f;
	EXPECT_TRUE(supported(tiled_floor_without({ 100, 0, 100 }), centre, centre, rf));
	for (int sample = 0; sample < WALK_SAMPLE_COUNT; sample++) {
		const Float3 point = centre + walk_sample_offset(sample, rf);
		EXPECT_FALSE(supported(tiled_floor_without(point), centre, centre, rf)) << sample;
	}
}

TEST(walking_support, refuses_bad_input_and_skips_bad_indices) {
	const FaceTable table = make_table(big_floor());
	const auto with = [&](std::vector<int64_t> p_indices, Float3 p_start, double p_radius) {
		return faces_support_planar_walk(table, p_start, p_start + Float3{ 1, 0, 0 }, p_radius, std::span<const int64_t>(p_indices));
	};
	EXPECT_TRUE(with({ -1, 0, 99, 1 }, { 0, 1, 0 }, 0.5));
	EXPECT_FALSE(with({ -1, 99 }, { 0, 1, 0 }, 0.5));
	EXPECT_FALSE(with({}, { 0, 1, 0 }, 0.5));
	for (const double radius : { 0.0, -0.5, INF, -INF, NaN }) {
		EXPECT_FALSE(with({ 0, 1 }, { 0, 1, 0 }, radius)) << radius;
	}
	EXPECT_FALSE(with({ 0, 1 }, { float(NaN), 1, 0 }, 0.5));
	EXPECT_FALSE(with({ 0, 1 }, { 0, float(INF), 0 }, 0.5));
}

// The test written out again from its rules, in another shape: the intervals of every face for
// every sample first, then the coverage of each sample.
namespace reference {

struct Interval {
	double lo;
	double hi;
};

bool interval_of(const CollisionFace &f, Float3 p0, Float3 p1, double r, Interval &out) {
	float y[2];
	double coordinates[2][3];
	const Float3 points[2] = { p0, p1 };
	for (int i = 0; i < 2; i++) {
		const Float3 p = points[i];
		const double h = double(f.a.y) - ((double(p.z) - double(f.a.z)) * double(f.normal.z) + (double(p.x) - double(f.a.x)) * double(f.normal.x)) / double(f.normal.y);
		y[i] = float(h);
		const float dx = p.x - f.a.x;
		const float dy = y[i] - f.a.y;
		const float dz = p.z - f.a.z;
		const Float3 K = f.inside_cross;
		const Float3 E = f.inside_edge;
		const Float3 N = f.normal;
		float un = dy * K.y;
		un += dx * K.x;
		un += dz * K.z;
		float vn = (dy * E.z - dz * E.y) * N.x;
		vn += (dz * E.x - dx * E.z) * N.y;
		vn += (dx * E.y - dy * E.x) * N.z;
		coordinates[i][0] = double(un) / f.inside_det;
		coordinates[i][1] = double(vn) / f.inside_det;
		coordinates[i][2] = 1.0 - coordinates[i][0] - coordinates[i][1];
	}
	double lo = 0;
	double hi = 1;
	for (int c = 0; c < 3; c++) {
		const double c0 = coordinates[0][c];
		const double delta = coordinates[1][c] - c0;
		if (std::fabs(delta) < 1e-12) {
			if (c0 < -1e-5) {
				return false;
			}
		} else {
			const double t = (-1e-5 - c0) / delta;
			if (delta > 0) {
				lo = std::max(lo, t);
			} else {
				hi = std::min(hi, t);
			}
		}
		if (lo > hi) {
			return false;
		}
	}
	const double e0 = double(y[0]) + r - double(p0.y);
	const double e1 = double(y[1]) + r - double(p1.y);
	if (std::max(std::fabs((e1 - e0) * hi + e0), std::fabs((e1 - e0) * lo + e0)) > 2 * r) {
		return false;
	}
	out = { lo, hi };
	return true;
}

bool support(const std::vector<CollisionFace> &faces, const std::vector<int64_t> &indices, Float3 start, Float3 end, double r) {
	std::vector<std::vector<Interval>> per_sample(9);
	for (const int64_t index : indices) {
		if (index < 0 || index >= int64_t(faces.size())) {
			continue;
		}
		const CollisionFace &f = faces[size_t(index)];
		if (!(double(f.normal.y) > 0.2) || f.material == 1000 || !(f.inside_det > 0)) {
			continue;
		}
		for (int k = 0; k < 9; k++) {
			Float3 offset{};
			if (k > 0) {
				offset = { float(r) * float(RIM_ANGLE_COS[k - 1]), 0.0f, float(r) * float(RIM_ANGLE_SIN[k - 1]) };
			}
			Interval interval;
			if (interval_of(f, start + offset, end + offset, r, interval)) {
				per_sample[size_t(k)].push_back(interval);
			}
		}
	}
	for (std::vector<Interval> &intervals : per_sample) {
		std::sort(intervals.begin(), intervals.end(), [](const Interval &a, const Interval &b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
		double reach = 0;
		bool covered = false;
		for (const Interval &interval : intervals) {
			if (interval.lo > reach + 1e-5) {
				break;
			}
			reach = std::max(reach, interval.hi);
			if (reach >= 1 - 1e-5) {
				covered = true;
				break;
			}
		}
		if (!covered) {
			return false;
		}
	}
	return true;
}

} // namespace reference

TEST(walking_support, random_floors_agree_with_the_reference) {
	std::mt19937 random(108);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	int held = 0;
	int failed = 0;
	for (int scene = 0; scene < 3000; scene++) {
		// A patch of floor cells with random heights and holes; on some scenes coordinates lie on a
		// coarse grid so that steps run along seams and vertices.
		const bool on_grid = scene % 2 == 1;
		const auto jitter = [&](float p_scale) { return on_grid ? std::round(unit(random) * 4.0f) / 4.0f * p_scale : unit(random) * p_scale; };
		std::vector<CollisionFace> faces;
		for (int i = -2; i < 2; i++) {
			for (int j = -2; j < 2; j++) {
				if (random() % 6 == 0) {
					continue;
				}
				const float x0 = float(i) * 2.0f;
				const float z0 = float(j) * 2.0f;
				const float y[4] = { jitter(0.3f), jitter(0.3f), jitter(0.3f), jitter(0.3f) };
				faces.push_back(make_face({ x0, y[0], z0 }, { x0, y[1], z0 + 2 }, { x0 + 2, y[2], z0 }, random() % 10 == 0 ? 1000 : 7));
				faces.push_back(make_face({ x0 + 2, y[3], z0 + 2 }, { x0 + 2, y[2], z0 }, { x0, y[1], z0 + 2 }));
				if (random() % 8 == 0) {
					faces.back().normal.y = -faces.back().normal.y;
				}
			}
		}
		std::vector<int64_t> indices = every_index(faces);
		std::shuffle(indices.begin(), indices.end(), random);
		indices.push_back(-3);
		indices.push_back(int64_t(faces.size()));
		const double radius = 0.1 + 0.6 * double(random() % 1000) / 1000.0;
		const Float3 start{ jitter(2.0f), 0.3f + jitter(0.6f), jitter(2.0f) };
		const Float3 end = random() % 5 == 0 ? start : Float3{ start.x + jitter(1.5f), start.y + jitter(0.3f), start.z + jitter(1.5f) };
		const FaceTable table = make_table(faces);
		const bool kernel = faces_support_planar_walk(table, start, end, radius, std::span<const int64_t>(indices));
		ASSERT_EQ(kernel, reference::support(faces, indices, start, end, radius)) << scene;
		(kernel ? held : failed)++;
	}
	EXPECT_GT(held, 300);
	EXPECT_GT(failed, 300);
}

TEST(walking_support, the_query_box_is_2r_wider_on_the_plane_and_3r_in_height) {
	const WalkQueryBox box = walking_query_box({ 1, 2, 3 }, { -1, 5, 4 }, 0.5);
	EXPECT_EQ(box.minimum.x, -2.0f);
	EXPECT_EQ(box.minimum.y, 0.5f);
	EXPECT_EQ(box.minimum.z, 2.0f);
	EXPECT_EQ(box.maximum.x, 2.0f);
	EXPECT_EQ(box.maximum.y, 6.5f);
	EXPECT_EQ(box.maximum.z, 5.0f);
	// 2r and 3r are rounded from double once.
	const WalkQueryBox thin = walking_query_box({ 0, 0, 0 }, { 0, 0, 0 }, 0.1);
	EXPECT_EQ(thin.maximum.x, float(0.2));
	EXPECT_EQ(thin.maximum.y, float(0.30000000000000004));
}

} // namespace
