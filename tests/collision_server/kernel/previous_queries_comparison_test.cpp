// The faster ray and sphere queries against their previous form on random scenes: every answer
// must be the same bit for bit, for finite, infinite and NaN query points and radii alike.

#include "previous_face_queries.hpp"
#include "random_scenes.hpp"
#include "same_bits.hpp"
#include "test_faces.hpp"

#include "kernel/face_queries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

namespace {

using ostrel::kernel::Float3;

testing::AssertionResult same_hit(const ostrel::kernel::FaceHit &p_new, const previous::FaceHit &p_old) {
	if (p_new.face != p_old.face) {
		return testing::AssertionFailure() << "face " << p_new.face << " is not " << p_old.face;
	}
	if (!p_new.found()) {
		return testing::AssertionSuccess();
	}
	for (const testing::AssertionResult &same : { kernel_test::same_bits(p_new.position, p_old.position), kernel_test::same_bits(p_new.normal, p_old.normal),
				 kernel_test::same_bits(p_new.distance, p_old.distance) }) {
		if (!same) {
			return same;
		}
	}
	return testing::AssertionSuccess();
}

// A point of the scene, now and then with an infinite or NaN component.
Float3 spoiled(Float3 p_point, std::mt19937 &p_random) {
	constexpr float INF = std::numeric_limits<float>::infinity();
	constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
	if (p_random() % 16 != 0) {
		return p_point;
	}
	const float bad[] = { INF, -INF, NaN, 3e38f };
	float *component[] = { &p_point.x, &p_point.y, &p_point.z };
	*component[p_random() % 3] = bad[p_random() % 4];
	return p_point;
}

double spoiled_radius(double p_radius, std::mt19937 &p_random) {
	const double bad[] = { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -0.5, 1e39, 0.0 };
	return p_random() % 16 == 0 ? bad[p_random() % 5] : p_radius;
}

// Beside the ordinary scenes, every fourth scene is blown up far beyond any level, so that squared
// lengths overflow to infinity and their quotients and differences turn NaN inside the face tests
// and the edge search.
constexpr float HUGE_SCALE = 1e19f;

bool is_huge(int p_scene) {
	return p_scene % 4 == 3;
}

std::vector<ostrel::kernel::CollisionFace> huge_faces(const std::vector<ostrel::kernel::CollisionFace> &p_faces) {
	std::vector<ostrel::kernel::CollisionFace> faces;
	for (const ostrel::kernel::CollisionFace &face : p_faces) {
		const ostrel::kernel::CollisionFace huge = kernel_test::make_face(face.a * HUGE_SCALE, face.b * HUGE_SCALE, face.c * HUGE_SCALE, face.material);
		if (ostrel::kernel::face_values_are_finite(huge)) {
			faces.push_back(huge);
		}
	}
	return faces;
}

TEST(previous_queries_comparison, ray_and_sphere_give_the_previous_answers) {
	kernel_test::RandomScenes scenes(23);
	std::mt19937 random(2323);
	int64_t queries = 0;
	int64_t ordinary_queries = 0;
	int64_t ray_hits = 0;
	int64_t sphere_hits = 0;
	int64_t sphere_edge_hits = 0;
	for (int scene = 0; ordinary_queries < 100000; scene++) {
		scenes.next_scene(scene);
		const float scale = is_huge(scene) ? HUGE_SCALE : 1.0f;
		const ostrel::kernel::FaceTable table = kernel_test::make_table(is_huge(scene) ? huge_faces(scenes.faces) : scenes.faces);
		const std::vector<int64_t> indices = scenes.indices();
		const std::span<const int64_t> listed(indices);
		for (int query = 0; query < 20; query++, queries++) {
			const Float3 start = spoiled(scenes.point(4.0f) * scale, random);
			const Float3 end = spoiled(scenes.point(4.0f) * scale, random);
			const double radius = spoiled_radius(scenes.radius() * scale, random);
			SCOPED_TRACE(testing::Message() << "scene " << scene << ", query " << query);

			const ostrel::kernel::FaceHit ray = ostrel::kernel::cast_ray(table, start, end, listed);
			ASSERT_TRUE(same_hit(ray, previous::cast_ray(table, start, end, listed)));
			ASSERT_EQ(ostrel::kernel::ray_is_blocked(table, start, end, listed), previous::ray_is_blocked(table, start, end, listed));

			const ostrel::kernel::SphereHit sphere = ostrel::kernel::sweep_sphere(table, start, end, radius, listed);
			const previous::SphereHit old_sphere = previous::sweep_sphere(table, start, end, radius, listed);
			ASSERT_TRUE(same_hit(sphere, old_sphere));
			if (sphere.found()) {
				ASSERT_TRUE(kernel_test::same_bits(sphere.final_centre, old_sphere.final_centre));
			}
			ordinary_queries += !is_huge(scene);
			ray_hits += ray.found();
			sphere_hits += sphere.found();
			sphere_edge_hits += sphere.found() && !kernel_test::same_bits(sphere.normal, table[sphere.face].normal);
		}
	}
	// The scenes hit often enough, at face interiors and edges, for the comparison to mean something.
	EXPECT_GT(ray_hits, queries / 20);
	EXPECT_GT(sphere_hits, queries / 10);
	EXPECT_GT(sphere_edge_hits, queries / 100);
}

} // namespace
