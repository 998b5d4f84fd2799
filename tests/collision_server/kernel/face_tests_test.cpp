// The face tests shared by the queries: side classes, the inside test, the plane intersection and
// the closest point on an edge.

#include "reference_queries.hpp"
#include "same_bits.hpp"
#include "test_faces.hpp"

#include "kernel/face_tests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace ostrel::kernel;
using kernel_test::floor_face;
using kernel_test::same_bits;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(kernel_face_tests, side_class_bounds_are_inclusive_on_the_plane) {
	const struct {
		double s;
		PlaneSide side;
	} cases[] = {
		{ -1.0, PlaneSide::FRONT },
		{ std::nextafter(-0.00001, -1.0), PlaneSide::FRONT },
		{ -0.00001, PlaneSide::ON },
		{ 0.0, PlaneSide::ON },
		{ 0.00001, PlaneSide::ON },
		{ std::nextafter(0.00001, 1.0), PlaneSide::BEHIND },
		{ std::numeric_limits<double>::quiet_NaN(), PlaneSide::ON },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(plane_side(c.s), c.side) << c.s;
	}
}

TEST(kernel_face_tests, point_in_face_accepts_the_closed_triangle) {
	// The floor covers x, z >= -10 with (x + 10) + (z + 10) <= 40.
	const CollisionFace face = floor_face();
	const struct {
		Float3 point;
		bool inside;
	} cases[] = {
		{ { 0.0f, 0.0f, 0.0f }, true },
		{ { -10.0f, 0.0f, -10.0f }, true }, // vertex a: u = v = 0
		{ { 10.0f, 0.0f, 10.0f }, true }, // on the far edge: u + v == inside_det
		{ { 30.0f, 0.0f, -10.0f }, true }, // vertex c
		{ { 10.001f, 0.0f, 10.0f }, false }, // just past the far edge
		{ { -10.001f, 0.0f, 0.0f }, false }, // u < 0
		{ { 0.0f, 0.0f, -10.001f }, false }, // v < 0
		{ { 50.0f, 0.0f, -10.0f }, false }, // u > inside_det
		{ { 0.0f, 5.0f, 0.0f }, true }, // the test does not look at the height
		{ { NaN, 0.0f, 0.0f }, false },
		{ { 0.0f, 0.0f, NaN }, false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(point_in_face(c.point, face), c.inside) << c.point.x << ", " << c.point.y << ", " << c.point.z;
	}
}

TEST(kernel_face_tests, intersect_face_plane_limits_t_only_for_segments) {
	const CollisionFace face = floor_face();
	const float just_above_tolerance = std::nextafter(0.00001f, 1.0f);
	const struct {
		Float3 start, end;
		bool segment;
		std::optional<Float3> point;
	} cases[] = {
		{ { 0, 5, 0 }, { 0, -5, 0 }, true, Float3{ 0, 0, 0 } },
		{ { 2, 5, 3 }, { 2, 1, 3 }, true, std::nullopt }, // t = 1.25
		{ { 2, 5, 3 }, { 2, 1, 3 }, false, Float3{ 2, 0, 3 } },
		{ { 2, 1, 3 }, { 2, 5, 3 }, true, std::nullopt }, // t = -0.25
		{ { 2, 1, 3 }, { 2, 5, 3 }, false, Float3{ 2, 0, 3 } },
		// |d . n| must reach the tolerance; the float nearest 0.00001 lies just below it.
		{ { 0, 0, 0 }, { 0, 0.00001f, 0 }, false, std::nullopt },
		{ { 0, 0, 0 }, { 0, just_above_tolerance, 0 }, false, Float3{ 0, 0, 0 } },
		{ { 0, 1, 0 }, { 10, 1.000005f, 0 }, false, std::nullopt },
	};
	for (const auto &c : cases) {
		Float3 point;
		ASSERT_EQ(intersect_face_plane(c.start, c.end, face, c.segment, point), c.point.has_value()) << c.start.y << " -> " << c.end.y;
		if (c.point) {
			EXPECT_TRUE(same_bits(point, *c.point));
		}
	}
}

TEST(kernel_face_tests, intersect_face_plane_rounds_like_float_steps) {
	// A tilted face and an oblique segment: every step rounds, and t is narrowed before P = d * t + S.
	const CollisionFace face = kernel_test::make_face({ 0.1f, 0.3f, -0.7f }, { 1.3f, -0.2f, 0.9f }, { -0.6f, 1.1f, 0.4f });
	const Float3 start{ 0.37f, 2.9f, 0.11f };
	const Float3 end{ -0.23f, -1.7f, 0.53f };
	Float3 expected;
	ASSERT_TRUE(reference::plane_point(start, end, face, true, expected));
	Float3 point;
	ASSERT_TRUE(intersect_face_plane(start, end, face, true, point));
	EXPECT_TRUE(same_bits(point, expected));
}

TEST(kernel_face_tests, closest_point_on_segment_clamps_to_the_ends) {
	const Float3 a{ 0, 0, 0 };
	const Float3 b{ 4, 0, 0 };
	const struct {
		Float3 point, a, b, closest;
	} cases[] = {
		{ { 2, 3, 0 }, a, b, { 2, 0, 0 } },
		{ { -1, 1, 0 }, a, b, a }, // t < 0
		{ { 0, 1, 0 }, a, b, a }, // t == 0
		{ { 5, 0, 0 }, a, b, b }, // t > 1
		{ { 4, 2, 0 }, a, b, b }, // t == 1
		{ { 1, 1, 1 }, a, a, a }, // no length
		{ { 1, 1, 1 }, a, { 1e-11f, 0, 0 }, a }, // squared length below 1e-20
	};
	for (const auto &c : cases) {
		EXPECT_TRUE(same_bits(closest_point_on_segment(c.point, c.a, c.b), c.closest));
	}
}

TEST(kernel_face_tests, closest_point_on_segment_rounds_like_float_steps) {
	const struct {
		Float3 point, a, b;
	} cases[] = {
		{ { 0.35f, 1.0f, 0.2f }, { 0.1f, 0.0f, 0.0f }, { 0.7f, 0.0f, 0.3f } },
		{ { 5e-10f, 1.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 1e-9f, 0.0f, 0.0f } }, // short, but not degenerate
		{ { -3.3f, 7.1f, 2.2f }, { 1.9f, -0.4f, 3.3f }, { -8.1f, 2.6f, -0.7f } },
	};
	for (const auto &c : cases) {
		EXPECT_TRUE(same_bits(closest_point_on_segment(c.point, c.a, c.b), reference::closest(c.point, c.a, c.b)));
	}
}

} // namespace
