// Walking support through the test host: the two names of the Array form, the indexed form and
// its refusals, and the two forms agreeing on the same faces.

#include "bound_kernel.hpp"
#include "face_dictionaries.hpp"
#include "script_arrays.hpp"
#include "script_buckets.hpp"
#include "test_faces.hpp"

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <gdextension_interface.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using godot::Array;
using godot::Variant;
using godot::Vector3;
using kernel_test::array_of;
using ostrel::kernel::CollisionFace;
using test_host::Engine;

// Runs walking-support queries through the engine's call interface rather than on the C++
// functions directly. Each test gets a fresh fixture that hands the same seeded floor to the
// kernel with "configure"; the Array form then takes its face indices from the caller. The indexed
// form takes none and also needs configure_candidates(), which stays out of SetUp so that a test
// can see the answer without it. The Array form answers a bool, the indexed form an integer: 1
// held, 0 not held, -1 refused.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A floor of 2-unit cells from -20 to 20 with gently varying heights, some holes and some walls.
std::vector<CollisionFace> rough_floor() {
	std::mt19937 random(8);
	std::uniform_real_distribution<float> height(-0.2f, 0.2f);
	std::vector<CollisionFace> faces;
	for (int i = -10; i < 10; i++) {
		for (int j = -10; j < 10; j++) {
			if (random() % 9 == 0) {
				continue;
			}
			const float x0 = float(i) * 2.0f;
			const float z0 = float(j) * 2.0f;
			// The second triangle reuses y[1] and y[2], so the diagonal inside a cell is closed.
			// Neighbouring cells draw their own heights, so the floor may step by up to 0.4
			// between them.
			const float y[3] = { height(random), height(random), height(random) };
			// Both triangles are wound so that their normals point up. Only this one can become a
			// wall, material 1000.
			faces.push_back(kernel_test::make_face({ x0, y[0], z0 }, { x0, y[1], z0 + 2 }, { x0 + 2, y[2], z0 }, random() % 12 == 0 ? 1000 : 7));
			faces.push_back(kernel_test::make_face({ x0 + 2, height(random), z0 + 2 }, { x0 + 2, y[2], z0 }, { x0, y[1], z0 + 2 }));
		}
	}
	return faces;
}

class kernel_walking : public kernel_test::BoundKernel {
protected:
	void SetUp() override {
		BoundKernel::SetUp();
		Array dictionaries;
		for (const CollisionFace &face : faces) {
			// Taken before the append, the size is the index this face is about to get; taken
			// after it, every index would be one too high.
			all.append(dictionaries.size());
			dictionaries.append(kernel_test::face_dictionary(face));
		}
		ASSERT_EQ(Engine::call(kernel, "configure", dictionaries), Variant(true));
	}

	void configure_candidates() {
		// The bounds enclose the whole floor: its cells span -20 to 20 and its heights stay within
		// 0.2 of zero.
		ASSERT_EQ(Engine::call(kernel, "configure_candidates", kernel_test::script_buckets(faces), Vector3(-20, -1, -20), Vector3(20, 1, 20)), Variant(true));
	}

	Variant indexed(Vector3 p_start, Vector3 p_end, double p_radius) {
		return Engine::call(kernel, "planar_walking_support_indexed", p_start, p_end, p_radius);
	}

	const std::vector<CollisionFace> faces = rough_floor();
	Array all;
};

TEST_F(kernel_walking, the_array_and_indexed_forms_agree_under_both_names) {
	configure_candidates();
	std::mt19937 random(6);
	std::uniform_real_distribution<float> coordinate(-18.0f, 18.0f);
	std::uniform_real_distribution<float> step(-3.0f, 3.0f);
	int held = 0;
	for (int i = 0; i < 400; i++) {
		// At height 0.4 the floor lies 0.2 to 0.6 below the centre, within 3r even for the
		// smallest radius, 0.2. Holes, walls and the outer edge are therefore left to decide.
		const Vector3 start(coordinate(random), 0.4f, coordinate(random));
		const Vector3 end = start + Vector3(step(random), 0.0f, step(random));
		const double radius = 0.2 + double(i % 5) * 0.1;
		const Variant by_array = Engine::call(kernel, "walking_support", start, end, radius, all);
		ASSERT_EQ(Engine::call(kernel, "planar_walking_support", start, end, radius, all), by_array) << i;
		ASSERT_EQ(indexed(start, end, radius), Variant(int64_t(bool(by_array) ? 1 : 0))) << i;
		held += bool(by_array);
	}
	// Two forms that gave one constant answer would also agree, so both answers must turn up in at
	// least a tenth of the queries.
	EXPECT_GT(held, 40);
	EXPECT_LT(held, 360);
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_walking, the_array_form_converts_each_index_as_the_engine_does) {
	const Vector3 start(1.1f, 0.4f, 1.1f);
	// Every face, as floats and Strings, supports as the int indices do.
	Array converted;
	for (int64_t i = 0; i < all.size(); i++) {
		// Odd indices carry a fraction that must be cut off, not rounded: 3 is passed as 3.75 and
		// must still mean face 3.
		converted.append(i % 2 ? Variant(double(i) + 0.75) : Variant(godot::String::num_int64(i)));
	}
	EXPECT_EQ(Engine::call(kernel, "walking_support", start, start, 0.3, converted), Engine::call(kernel, "walking_support", start, start, 0.3, all));
	EXPECT_EQ(Engine::call(kernel, "walking_support", start, start, 0.3, Array()), Variant(false));
	EXPECT_EQ(Engine::call(kernel, "walking_support", start, start, 0.0, all), Variant(false));
}

TEST_F(kernel_walking, the_indexed_form_refuses_before_it_queries) {
	// Must run before configure_candidates(), as the fixture has only called "configure" so far.
	EXPECT_EQ(indexed({ 0, 0.4f, 0 }, { 1, 0.4f, 0 }, 0.3), Variant(int64_t(-1))); // not configured
	configure_candidates();
	// Each case changes a single value of an otherwise valid query, so a failure points at one
	// check.
	const struct {
		const char *what;
		Vector3 start;
		Vector3 end;
		double radius;
	} cases[] = {
		{ "a radius of 0", { 0, 0.4f, 0 }, { 1, 0.4f, 0 }, 0.0 },
		{ "a negative radius", { 0, 0.4f, 0 }, { 1, 0.4f, 0 }, -0.3 },
		{ "an infinite radius", { 0, 0.4f, 0 }, { 1, 0.4f, 0 }, double(INF) },
		{ "a NaN radius", { 0, 0.4f, 0 }, { 1, 0.4f, 0 }, double(NaN) },
		{ "an infinite start", { INF, 0.4f, 0 }, { 1, 0.4f, 0 }, 0.3 },
		{ "a NaN end", { 0, 0.4f, 0 }, { 1, NaN, 0 }, 0.3 },
		{ "a radius too large for a finite box", { 0, 0.4f, 0 }, { 1, 0.4f, 0 }, 1e300 },
		{ "a box whose cells lie beyond the 32-bit range", { 0, 0.4f, 0 }, { 1e12f, 0.4f, 0 }, 0.3 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(indexed(c.start, c.end, c.radius), Variant(int64_t(-1))) << c.what;
	}
	EXPECT_EQ(indexed({ 100, 0.4f, 100 }, { 101, 0.4f, 100 }, 0.3), Variant(int64_t(0))); // beyond the bounds: no faces
	// Even 3r = 0.9 below the centre is 9.1, far over the top of the bounds at 1. The query is
	// valid and finds nothing, hence 0 and not -1.
	EXPECT_EQ(indexed({ 0, 10, 0 }, { 1, 10, 0 }, 0.3), Variant(int64_t(0))); // above the bounds
	// Refusals show only in the return value; none may write to the log.
	EXPECT_TRUE(log.empty());
}

} // namespace
