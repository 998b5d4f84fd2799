// Planar route blocking (both forms) and planar movement contact through the test host, as the
// scripts call them: small scenes of walls, floors, actors and item boxes, the refusals, and
// random scenes against the reference.

#include "bound_kernel.hpp"
#include "face_dictionaries.hpp"
#include "reference_planar.hpp"
#include "same_bits.hpp"
#include "script_arrays.hpp"
#include "script_buckets.hpp"
#include "test_faces.hpp"

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <gdextension_interface.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using godot::AABB;
using godot::Array;
using godot::Color;
using godot::Dictionary;
using godot::String;
using godot::Variant;
using godot::Vector3;
using kernel_test::array_of;
using kernel_test::keys_of;
using kernel_test::same_bits;
using ostrel::kernel::CollisionFace;
using ostrel::kernel::Float3;
using test_host::Engine;

// Checks how the kernel judges a disc that steps through the XZ plane: whether wall edges block
// it, and where it first touches an actor, an item box or a wall. The fixture loads faces, then if
// needed a candidate index, and wraps the three bound methods; faces come first because indices
// refer to the loaded list. Hand-made scenes pin each limit from both sides, and spoiled calls pin
// the refusals. Random scenes then go to both the kernel and a reference, and contact vectors and
// distances must agree bit for bit.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr float FINF = std::numeric_limits<float>::infinity();
constexpr float FNaN = std::numeric_limits<float>::quiet_NaN();

// Appends the values as ints, the form the contact call insists on for face indices.
Array indices_of(const std::vector<int64_t> &p_indices) {
	Array array;
	for (int64_t index : p_indices) {
		array.append(index);
	}
	return array;
}

// A wall standing in the plane x = p_x from z = -5 to z = 5 and y = 0 to y = 3; its XZ outline is
// the edge (p_x, -5) -> (p_x, 5) and back, the third edge has no XZ length.
CollisionFace wall_at_x(float p_x, int64_t p_material = 7) {
	// Material 7 is an ordinary one, so this face blocks only because it is steep; a face of
	// material 1000 blocks at its edges even when it lies flat.
	return kernel_test::make_face({ p_x, 0, -5 }, { p_x, 0, 5 }, { p_x, 3, -5 }, p_material);
}

// Changes the stored normal alone. The corners keep their outline, so a case can vary the
// steepness and nothing else.
CollisionFace with_normal_y(CollisionFace p_face, float p_normal_y) {
	p_face.normal.y = p_normal_y;
	return p_face;
}

// Changes the stored box alone, while the corners still run from y = 0 to y = 3. The height band
// is tested against the box, so a case can move a wall up or down without touching its XZ edge.
CollisionFace with_heights(CollisionFace p_face, float p_minimum_y, float p_maximum_y) {
	p_face.minimum.y = p_minimum_y;
	p_face.maximum.y = p_maximum_y;
	return p_face;
}

const Vector3 INDEX_MINIMUM(-1000, -1000, -1000);
const Vector3 INDEX_MAXIMUM(1000, 1000, 1000);

// Tests the type before converting, so that a missing key, read as nil, fails with its own message
// instead of being compared as some vector.
testing::AssertionResult same_vector(const Variant &p_actual, Float3 p_expected) {
	if (p_actual.get_type() != Variant::VECTOR3) {
		return testing::AssertionFailure() << "not a Vector3";
	}
	const Vector3 v = p_actual;
	return same_bits(Float3{ v.x, v.y, v.z }, p_expected);
}

// Wraps the calls so that tests pass plain values. The tests keep to the order load, then index,
// then queries, because loading faces discards the candidate index.
class planar_movement : public kernel_test::BoundKernel {
protected:
	// Must return void for ASSERT_EQ to compile here. A failed assertion leaves only this helper,
	// and the calling test goes on.
	void load(const std::vector<CollisionFace> &p_faces) {
		Array faces;
		for (const CollisionFace &face : p_faces) {
			faces.append(kernel_test::face_dictionary(face));
		}
		ASSERT_EQ(Engine::call(kernel, "configure", faces), Variant(true));
	}

	void index(const Dictionary &p_buckets) {
		ASSERT_EQ(Engine::call(kernel, "configure_candidates", p_buckets, INDEX_MINIMUM, INDEX_MAXIMUM), Variant(true));
	}

	// Answers an int: 1 for blocked, 0 for clear and -1 for a refusal, which includes a missing
	// index.
	Variant blocked_indexed(Vector3 p_start, Vector3 p_end, double p_radius) {
		return Engine::call(kernel, "planar_route_blocked_indexed", p_start, p_end, p_radius);
	}

	// Answers a bool, so it has no separate value for a refusal: a step it cannot measure comes
	// back as true.
	Variant blocked(Vector3 p_start, Vector3 p_end, double p_radius, const Array &p_indices) {
		return Engine::call(kernel, "planar_route_blocked", p_start, p_end, p_radius, p_indices);
	}

	// Answers a Dictionary that is empty when nothing is touched, or nil when any input is
	// refused. The arrays are passed as faces, actors, items, but they are searched as actors,
	// items, faces, which matters when contacts tie.
	Variant contact(Vector3 p_start, Vector3 p_end, double p_radius, const Array &p_indices, const Array &p_actors, const Array &p_items) {
		return Engine::call(kernel, "planar_movement_contact", p_start, p_end, p_radius, p_indices, p_actors, p_items);
	}
};

// Face 0: a wall at x = 2. 1: a large floor at y = 1. 2: that floor with the wall material.
// 3, 4: walls at x = 2 whose |normal.y| is the float nearest to 0.2 (just above it), up and down.
// 5, 6: the same with the next float below, which is steep enough. 7: a wall at x = 2 with a box
// reaching only to y = 0.5001 (float), just enough for a band starting at 0.5; 8: the same ending
// one float lower. 9: a wall at x = 2 whose box starts at y = 1.5, the top of that band; 10: the
// same starting one float higher. 11: a wall at x = 2 whose box reaches to the float just under
// 2 + 1e-4, which a float sum 2 + 1e-4f would reach. 12: a wall-material floor triangle with a
// short edge (5e-4, squared below 1e-6) at x = 2 from z = 0 to z = 0.0005, and its third corner at
// x = 5.
std::vector<CollisionFace> route_scene() {
	// 0.2f is about 0.200000003 and the float below it about 0.199999988, so these two neighbours
	// enclose the steepness limit of 0.2: the first is no wall, the second is.
	const float below_02 = std::nextafter(0.2f, 0.0f);
	// The band of the cases starts at 1 - 0.5 = 0.5, and a face's top must lie at least 1e-4 above
	// that to count, so this height is just accepted and the float below it is not.
	const float band_bottom_reach = 0.5001f;
	// The cases name faces by their position in this list. A new face belongs at the end, since
	// one inserted earlier would shift the indices of all that follow.
	return {
		wall_at_x(2),
		kernel_test::floor_face(1.0f, 7),
		kernel_test::floor_face(1.0f, 1000),
		with_normal_y(wall_at_x(2), 0.2f),
		with_normal_y(wall_at_x(2), -0.2f),
		with_normal_y(wall_at_x(2), below_02),
		with_normal_y(wall_at_x(2), -below_02),
		with_heights(wall_at_x(2), -1.0f, band_bottom_reach),
		with_heights(wall_at_x(2), -1.0f, std::nextafter(band_bottom_reach, 0.0f)),
		with_heights(wall_at_x(2), 1.5f, 4.0f),
		with_heights(wall_at_x(2), std::nextafter(1.5f, 2.0f), 4.0f),
		with_heights(wall_at_x(2), -1.0f, 0x1.000346p+1f),
		kernel_test::make_face({ 2, 1, 0 }, { 2, 1, 0.0005f }, { 5, 1, 0.00025f }, 1000),
	};
}

// Each case lists the faces it tests, so one loaded scene serves all cases and the walls that
// share the line x = 2 do not disturb each other.
struct RouteCase {
	const char *what;
	Vector3 start, end;
	double radius;
	Array indices;
	bool blocked;
};

TEST_F(planar_movement, route_is_blocked_by_wall_edges_within_the_height_band) {
	load(route_scene());
	// Centre at height 1, radius 0.5: the band runs from 0.5 to 1.5.
	const Vector3 before_wall(0, 1, 0);
	const Vector3 beyond_wall(3, 1, 0);
	// Ending at x = 1.4 puts the rim at 1.4 + 0.5 = 1.9, short of the wall at 2; ending at 1.5
	// puts it exactly on 2, and touching counts. For a sloping step the band runs from the lower
	// end minus the radius to the higher end plus the radius. The step from height 9 to 0.9
	// therefore starts its band at 0.4 and meets face 8, whose top just under 0.5001 was too low
	// for a band starting at 0.5.
	const RouteCase cases[] = {
		{ "no indices", before_wall, beyond_wall, 0.5, Array(), false },
		{ "through a wall", before_wall, beyond_wall, 0.5, array_of({ 0 }), true },
		{ "stopping short of a wall", before_wall, Vector3(1.4f, 1, 0), 0.5, array_of({ 0 }), false },
		{ "the rim reaching a wall", before_wall, Vector3(1.5f, 1, 0), 0.5, array_of({ 0 }), true },
		{ "past the wall's end", Vector3(0, 1, 6), Vector3(3, 1, 6), 0.5, array_of({ 0 }), false },
		{ "inside a floor's outline", before_wall, beyond_wall, 0.5, array_of({ 1 }), false },
		{ "inside a wall-material floor's outline", before_wall, beyond_wall, 0.5, array_of({ 2 }), false },
		{ "across a wall-material floor's edge", Vector3(-9, 1, 0), Vector3(-11, 1, 0), 0.5, array_of({ 2 }), true },
		{ "across a plain floor's edge", Vector3(-9, 1, 0), Vector3(-11, 1, 0), 0.5, array_of({ 1 }), false },
		{ "|normal.y| the float nearest 0.2, facing up", before_wall, beyond_wall, 0.5, array_of({ 3 }), false },
		{ "|normal.y| the float nearest 0.2, facing down", before_wall, beyond_wall, 0.5, array_of({ 4 }), false },
		{ "|normal.y| just below 0.2, facing up", before_wall, beyond_wall, 0.5, array_of({ 5 }), true },
		{ "|normal.y| just below 0.2, facing down", before_wall, beyond_wall, 0.5, array_of({ 6 }), true },
		{ "a top 1e-4 above the band's bottom", before_wall, beyond_wall, 0.5, array_of({ 7 }), true },
		{ "a top less than 1e-4 above the band's bottom", before_wall, beyond_wall, 0.5, array_of({ 8 }), false },
		{ "a bottom at the band's top", before_wall, beyond_wall, 0.5, array_of({ 9 }), true },
		{ "a bottom above the band's top", before_wall, beyond_wall, 0.5, array_of({ 10 }), false },
		{ "a top just under 1e-4 above the band's bottom, in double", Vector3(0, 2.5f, 0), Vector3(3, 2.5f, 0), 0.5, array_of({ 11 }), false },
		// The rim reaches the short edge's line at its middle, but neither corner.
		{ "an edge shorter than 1e-3 is no wall's edge", Vector3(1.98f, 1, 0.00025f), Vector3(1.99f, 1, 0.00025f), 0.01, array_of({ 12 }), false },
		{ "the short edge's corners reached", Vector3(1.98f, 1, 0.00025f), Vector3(2.01f, 1, 0.00025f), 0.01, array_of({ 12 }), true },
		{ "the band from the lower end of a climbing step", Vector3(0, 1, 0), Vector3(3, 9, 0), 0.5, array_of({ 8 }), false },
		{ "the band to the upper end of a climbing step", Vector3(0, -9, 0), Vector3(3, 1, 0), 0.5, array_of({ 10 }), false },
		{ "the band from the lower end of a descending step", Vector3(0, 9, 0), Vector3(3, 0.9f, 0), 0.5, array_of({ 8 }), true },
		{ "radius 0: the centre's segment crossing", before_wall, beyond_wall, 0.0, array_of({ 0 }), true },
		{ "radius 0: the centre's segment ending on the wall", before_wall, Vector3(2, 1, 0), 0.0, array_of({ 0 }), true },
		{ "radius 0: the centre's segment stopping short", before_wall, Vector3(1.99f, 1, 0), 0.0, array_of({ 0 }), false },
	};
	for (const RouteCase &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(blocked(c.start, c.end, c.radius, c.indices), Variant(c.blocked));
	}
	EXPECT_TRUE(log.empty());
}

TEST_F(planar_movement, an_actor_pressed_against_a_wall_may_step_away_and_along_it) {
	load({ wall_at_x(2) });
	const Vector3 pressed(1.6f, 1, 0); // radius 0.5: the disc overlaps the wall's line by 0.1
	// The disc overlaps the wall from the start, so a plain overlap test would block every step
	// and trap the actor. What decides is whether the step closes in on the wall: x changes of
	// +0.2 and +0.01 are blocked, while 0, -0.01 and -0.6 are free, although the disc at x = 1.59
	// still overlaps the line.
	const struct {
		const char *what;
		Vector3 end;
		bool blocked;
	} cases[] = {
		{ "stepping away", Vector3(1, 1, 0), false },
		{ "sliding exactly along the wall", Vector3(1.6f, 1, 2), false },
		{ "stepping into the wall", Vector3(1.8f, 1, 0), true },
		{ "stepping along and slightly into the wall", Vector3(1.61f, 1, 2), true },
		{ "stepping along and slightly away", Vector3(1.59f, 1, 2), false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(blocked(pressed, c.end, 0.5, array_of({ 0 })), Variant(c.blocked));
	}
}

TEST_F(planar_movement, route_indices_are_converted_and_bad_ones_skipped) {
	load({ kernel_test::floor_face(0.0f, 7), wall_at_x(2) });
	const Vector3 start(0, 1, 0);
	const Vector3 end(3, 1, 0);
	// This call converts every element to an integer: 1.9 and "1" both become 1, and nil becomes
	// 0. Two faces are loaded, so only 0 and 1 name a face, and the others are passed over without
	// ending the search. The contact call is strict instead and refuses the whole call for an
	// index held as a float or out of range.
	const struct {
		const char *what;
		Array indices;
		bool blocked;
	} cases[] = {
		{ "a float is truncated to the wall's index", array_of({ 1.9 }), true },
		{ "text is parsed", array_of({ String("1") }), true },
		{ "nil reads 0, the floor", array_of({ Variant() }), false },
		{ "negative and too large indices are skipped", array_of({ -1, 2, 99 }), false },
		{ "a skipped index before the wall", array_of({ -1, 0, 1 }), true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(blocked(start, end, 0.5, c.indices), Variant(c.blocked));
	}
}

// A step that cannot be measured is taken as blocked, whatever the faces.
TEST_F(planar_movement, a_route_that_cannot_be_measured_counts_as_blocked) {
	load({ wall_at_x(2) });
	const Vector3 start(0, 1, 0);
	const Vector3 end(-1, 1, 0); // away from the wall: clear when measurable
	// Shows that the unspoiled step is clear, so a true in the cases below comes from the spoiled
	// value and not from the wall.
	ASSERT_EQ(blocked(start, end, 0.5, array_of({ 0 })), Variant(false));
	// The ends of the overflowing motion are finite floats, but their difference of 6e38 exceeds
	// the float maximum of about 3.4e38. Likewise the radius 1e39 is finite as a double and
	// becomes infinite once narrowed to float.
	const struct {
		const char *what;
		Vector3 start, end;
		double radius;
	} cases[] = {
		{ "a NaN start", Vector3(FNaN, 1, 0), end, 0.5 },
		{ "an infinite end height", start, Vector3(-1, FINF, 0), 0.5 },
		{ "a motion that overflows", Vector3(-3e38f, 1, 0), Vector3(3e38f, 1, 0), 0.5 },
		{ "a negative radius", start, end, -0.5 },
		{ "a NaN radius", start, end, NaN },
		{ "an infinite radius", start, end, INF },
		{ "a radius beyond float range", start, end, 1e39 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(blocked(c.start, c.end, c.radius, array_of({ 0 })), Variant(true));
		// With no indices there is no face that could block, so true here proves that the step
		// itself is refused.
		EXPECT_EQ(blocked(c.start, c.end, c.radius, Array()), Variant(true));
	}
	EXPECT_TRUE(log.empty());
}

TEST_F(planar_movement, indexed_route_takes_its_faces_from_the_candidate_index) {
	const std::vector<CollisionFace> scene = { wall_at_x(2), kernel_test::floor_face(1.0f, 7) };
	load(scene);
	const Vector3 start(0.5f, 1, 0.5f);
	const Vector3 through(3, 1, 0.5f);
	// Loading faces alone is not enough for this form: without an index it refuses, since 0 would
	// claim a clear route that was never tested.
	EXPECT_EQ(blocked_indexed(start, through, 0.5), Variant(int64_t(-1))); // no index loaded yet

	// Built from the same list that was loaded, so the indices in the buckets match the kernel's
	// face numbers.
	index(kernel_test::script_buckets(scene));
	EXPECT_EQ(blocked_indexed(start, through, 0.5), Variant(int64_t(1)));
	EXPECT_EQ(blocked_indexed(start, Vector3(-1, 1, 0.5f), 0.5), Variant(int64_t(0)));
	EXPECT_EQ(blocked_indexed(Vector3(500, 1, 500), Vector3(501, 1, 500), 0.5), Variant(int64_t(0))); // no bucket there
	// Again, from the query cache: the box covers two cells.
	const Vector3 across_cells(0.5f, 1, -0.25f);
	// The box reaches in z from -0.25 - 0.5 = -0.75 to -0.25 + 0.5 = 0.25 and so crosses z = 0
	// into a second cell. The repeated call must give the same answer.
	EXPECT_EQ(blocked_indexed(across_cells, Vector3(3, 1, -0.25f), 0.5), Variant(int64_t(1)));
	EXPECT_EQ(blocked_indexed(across_cells, Vector3(3, 1, -0.25f), 0.5), Variant(int64_t(1)));

	// A cell's stored indices, bad ones included, as the script gave them.
	Dictionary with_bad_indices;
	// The step's box spans x 0 to 3.5 and z 0 to 1 and takes its faces from this cell. Of the four
	// indices only 1, the floor, and 0, the wall, name loaded faces; -1 and 99 are skipped, and
	// the wall still blocks after them.
	with_bad_indices[godot::Vector2i(0, 0)] = array_of({ -1, 99, 1, 0 });
	index(with_bad_indices);
	EXPECT_EQ(blocked_indexed(start, through, 0.5), Variant(int64_t(1)));
	// Without index 0 only the floor is left, which is too flat to block. The answer is then 0
	// although the wall is still loaded, so the faces come from the index alone.
	with_bad_indices[godot::Vector2i(0, 0)] = array_of({ -1, 99, 1 });
	index(with_bad_indices);
	EXPECT_EQ(blocked_indexed(start, through, 0.5), Variant(int64_t(0)));

	load(scene); // configure discards the index
	EXPECT_EQ(blocked_indexed(start, through, 0.5), Variant(int64_t(-1)));
	EXPECT_TRUE(log.empty());
}

TEST_F(planar_movement, indexed_route_refuses_what_it_cannot_measure) {
	const std::vector<CollisionFace> scene = { wall_at_x(2) };
	load(scene);
	index(kernel_test::script_buckets(scene));
	const Vector3 start(0.5f, 1, 0.5f);
	const Vector3 end(-1, 1, 0.5f);
	ASSERT_EQ(blocked_indexed(start, end, 0.5), Variant(int64_t(0)));
	// A refusal is -1 here, where the form with explicit indices answers true. Radius 0 differs as
	// well: this form refuses it, while the other one accepts it and tests the path of the centre.
	const struct {
		const char *what;
		Vector3 start, end;
		double radius;
	} cases[] = {
		{ "radius 0", start, end, 0.0 },
		{ "a negative radius", start, end, -0.5 },
		{ "a NaN radius", start, end, NaN },
		{ "an infinite radius", start, end, INF },
		{ "a radius beyond float range makes an infinite box", start, end, 1e39 },
		{ "a NaN start", Vector3(0.5f, FNaN, 0.5f), end, 0.5 },
		{ "an infinite end", start, Vector3(-FINF, 1, 0.5f), 0.5 },
		{ "a box beyond the index's cells", start, Vector3(1e12f, 1, 0.5f), 0.5 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(blocked_indexed(c.start, c.end, c.radius), Variant(int64_t(-1)));
	}
	EXPECT_TRUE(log.empty());
}

// Builds the three-element record the contact call expects: position, radius, payload. The
// parameters are Variants so that tests can also pass values of a wrong type. A nil payload means
// that the answer carries no "actor" key.
Array actor(Variant p_position, Variant p_radius, Variant p_payload = Variant()) {
	return array_of({ p_position, p_radius, p_payload });
}

AABB box(Vector3 p_position, Vector3 p_size) {
	return AABB(p_position, p_size);
}

TEST_F(planar_movement, contact_answers_the_keys_in_order) {
	load({ wall_at_x(2) });
	const Dictionary payload;
	// The centres may come no closer than 0.5 + 0.5 = 1, so the disc stops at x = 2 - 1 = 1 after
	// a distance of 1, and its rim touches at x = 1.5. The actor stands at height 7 and the disc
	// at 1: heights play no part between actors, and the answer keeps the disc's height.
	const Dictionary hit = contact(Vector3(0, 1, 0), Vector3(4, 1, 0), 0.5, Array(), array_of({ actor(Vector3(2, 7, 0), 0.5, payload) }), Array());
	EXPECT_EQ(keys_of(hit), (std::vector<std::string>{ "normal", "final", "position", "distance", "material", "color", "actor" }));
	EXPECT_TRUE(same_vector(hit.get("normal", Variant()), { -1, 0, 0 }));
	EXPECT_TRUE(same_vector(hit.get("final", Variant()), { 1, 1, 0 }));
	EXPECT_TRUE(same_vector(hit.get("position", Variant()), { 1.5f, 1, 0 }));
	EXPECT_EQ(hit.get("distance", Variant()), Variant(1.0));
	EXPECT_EQ(hit.get("material", Variant()), Variant(int64_t(2000)));
	EXPECT_EQ(hit.get("color", Variant()), Variant(Color(1, 1, 1, 1)));

	// The payload is the script's own value, not a copy.
	Dictionary returned = hit.get("actor", Variant());
	// A Dictionary handle shares its contents, so a key written through the answer shows up in
	// payload; a duplicate would leave payload without it.
	returned["seen"] = true;
	EXPECT_TRUE(payload.has("seen"));

	const Dictionary wall = contact(Vector3(0, 1, 0), Vector3(4, 1, 0), 0.5, array_of({ 0 }), Array(), Array());
	EXPECT_EQ(keys_of(wall), (std::vector<std::string>{ "normal", "final", "position", "distance", "material", "color" }));
	// The face itself has material 7. A contact with a wall reports 1000 and one with an actor
	// 2000, whatever the material of the face.
	EXPECT_EQ(wall.get("material", Variant()), Variant(int64_t(1000)));
	// Head-on, the rim point lies on the wall's line.
	EXPECT_TRUE(same_vector(wall.get("position", Variant()), { 2, 1, 0 }));
	EXPECT_TRUE(same_vector(wall.get("final", Variant()), { 1.5f, 1, 0 }));
	EXPECT_TRUE(log.empty());
}

TEST_F(planar_movement, contact_with_nothing_to_touch_is_an_empty_dictionary) {
	load({ wall_at_x(2) });
	EXPECT_EQ(contact(Vector3(0, 1, 0), Vector3(4, 1, 0), 0.5, Array(), Array(), Array()), Variant(Dictionary()));
	// The step goes toward negative x while every obstacle lies ahead in positive x: the wall at
	// 2, the actor's near side at 3 - 0.5 = 2.5 and the box from 3.
	EXPECT_EQ(contact(Vector3(0, 1, 0), Vector3(-4, 1, 0), 0.5, array_of({ 0 }), array_of({ actor(Vector3(3, 0, 0), 0.5) }),
					  array_of({ box(Vector3(3, 0, -1), Vector3(1, 1, 1)) })),
			Variant(Dictionary()));
	// With nothing to test, even a motion whose square overflows meets no contact test.
	EXPECT_EQ(contact(Vector3(-1e20f, 1, 0), Vector3(1e20f, 1, 0), 0.5, Array(), Array(), Array()), Variant(Dictionary()));
}

TEST_F(planar_movement, contact_with_an_overlapping_actor_is_at_the_start_while_closing_in) {
	load({});
	const Vector3 start(0, 1, 0);
	// The XZ offset (0.8, 0.6) has a length of about 1, the sum of the two radii, so the discs
	// meet before the step begins and the distance is 0. The normal points from the actor back to
	// the disc, hence (-0.8, -0.6) for a step toward it.
	const Array overlapped = array_of({ actor(Vector3(0.8f, 5, 0.6f), 0.5, String("near")) });
	const Dictionary toward = contact(start, Vector3(2, 1, 0), 0.5, Array(), overlapped, Array());
	EXPECT_TRUE(same_vector(toward.get("final", Variant()), { 0, 1, 0 }));
	EXPECT_EQ(toward.get("distance", Variant()), Variant(0.0));
	EXPECT_TRUE(same_vector(toward.get("normal", Variant()), { -0.8f, 0, -0.6f }));
	EXPECT_EQ(toward.get("actor", Variant()), Variant(String("near")));
	// The discs still meet at the start, but the step leads away from the actor, so it is no
	// contact. Reporting one would hold the two together for good.
	EXPECT_EQ(contact(start, Vector3(-2, 1, 0), 0.5, Array(), overlapped, Array()), Variant(Dictionary()));
}

TEST_F(planar_movement, contact_on_equal_t_keeps_the_obstacle_found_first) {
	// Every obstacle's near side at x = 2 (disc radius 0.5 reaches it at x = 1.5): an actor at x = 2.5
	// of radius 0.5, an item box from x = 2, and a wall at x = 2.
	load({ wall_at_x(2) });
	const Vector3 start(0, 1, 0);
	const Vector3 end(4, 1, 0);
	// Actors 1 and 3 are both met at x = 2.5 - 0.5 - 0.5 = 1.5, and actor 2, whose radius is 0 and
	// given as an int, only at 2.0. A contact replaces the best one only when it is strictly
	// earlier, so payload 1 stays.
	const Array actors = array_of({ actor(Vector3(2.5f, 1, 0), 0.5, int64_t(1)), actor(Vector3(2.5f, 1, 0), int64_t(0), int64_t(2)),
		actor(Vector3(2.5f, 1, 0), 0.5, int64_t(3)) });
	const Array nil_payload = array_of({ actor(Vector3(2.5f, 1, 0), 0.5) });
	const Array items = array_of({ box(Vector3(2, 100, -1), Vector3(1, 1, 2)) });
	const Array walls = array_of({ 0 });

	// The wall and the item box are met at x = 1.5 as well. The actor wins although the walls are
	// passed first, because the search order is fixed: actors, items, faces.
	const Dictionary with_actors = contact(start, end, 0.5, walls, actors, items);
	EXPECT_EQ(with_actors.get("material", Variant()), Variant(int64_t(2000)));
	EXPECT_EQ(with_actors.get("actor", Variant()), Variant(int64_t(1)));
	const Dictionary nil_actor = contact(start, end, 0.5, walls, nil_payload, items);
	EXPECT_EQ(nil_actor.get("material", Variant()), Variant(int64_t(2000)));
	// The material still tells that an actor was hit; only the key for its payload is left out,
	// rather than being present with nil.
	EXPECT_FALSE(nil_actor.has("actor"));
	// An item box counts whatever its height, and comes before the faces.
	const Dictionary item_first = contact(start, end, 0.5, walls, Array(), items);
	EXPECT_EQ(item_first.get("material", Variant()), Variant(int64_t(1000)));
	// Its edge (2, 1) -> (2, -1) is met from its right-hand side: the normal is (-1, -0).
	EXPECT_TRUE(same_vector(item_first.get("normal", Variant()), { -1, 0, -0.0f }));
	// All three obstacles tie at the same point, the near side at 2 minus the radius 0.5, so only
	// material, payload and normal show which one was kept.
	for (const Dictionary &hit : { with_actors, nil_actor, item_first }) {
		EXPECT_TRUE(same_vector(hit.get("final", Variant()), { 1.5f, 1, 0 }));
	}
	// A later, strictly earlier contact replaces the best: the second actor has radius 0 but sits
	// nearer.
	const Array nearer = array_of({ actor(Vector3(2.5f, 1, 0), 0.5, int64_t(1)), actor(Vector3(1.75f, 1, 0), int64_t(0), int64_t(2)) });
	// The second actor is met at x = 1.75 - 0.5 = 1.25, before the 1.5 of the first, so being
	// found later does not matter.
	EXPECT_EQ(Dictionary(contact(start, end, 0.5, walls, nearer, items)).get("actor", Variant()), Variant(int64_t(2)));
}

TEST_F(planar_movement, contact_with_faces_only_within_the_height_band) {
	load({ with_heights(wall_at_x(2), 5.0f, 8.0f) });
	const Array walls = array_of({ 0 });
	EXPECT_EQ(contact(Vector3(0, 1, 0), Vector3(4, 1, 0), 0.5, walls, Array(), Array()), Variant(Dictionary()));
	// The band around height 4.5 runs from 4 to 5 and just reaches the box's bottom at 5, which
	// counts. Around height 1 it ends at 1.5 and misses the box, although the face's corners lie
	// between 0 and 3.
	const Dictionary hit = contact(Vector3(0, 4.5f, 0), Vector3(4, 4.5f, 0), 0.5, walls, Array(), Array());
	EXPECT_EQ(hit.get("material", Variant()), Variant(int64_t(1000)));
}

TEST_F(planar_movement, contact_with_radius_zero_is_the_centre_reaching_an_obstacle) {
	load({ wall_at_x(2) });
	const Vector3 start(0, 1, 0);
	const Vector3 end(4, 1, 0);
	// With radius 0 the rim and the centre are the same point, so "final" and "position" agree: 3
	// - 0.5 = 2.5 for the actor.
	const Dictionary actor_hit = contact(start, end, 0.0, Array(), array_of({ actor(Vector3(3, 1, 0), 0.5) }), Array());
	EXPECT_TRUE(same_vector(actor_hit.get("final", Variant()), { 2.5f, 1, 0 }));
	EXPECT_TRUE(same_vector(actor_hit.get("position", Variant()), { 2.5f, 1, 0 }));
	const Dictionary wall_hit = contact(start, end, 0.0, array_of({ 0 }), Array(), Array());
	EXPECT_TRUE(same_vector(wall_hit.get("final", Variant()), { 2, 1, 0 }));
	const Dictionary item_hit = contact(start, end, 0.0, Array(), Array(), array_of({ box(Vector3(1, 0, -1), Vector3(1, 1, 2)) }));
	EXPECT_TRUE(same_vector(item_hit.get("final", Variant()), { 1, 1, 0 }));
}

// Each case spoils one call in which an actor would have been touched; the whole call is refused.
TEST_F(planar_movement, contact_refuses_any_malformed_or_non_finite_input) {
	load({ wall_at_x(2) });
	const Vector3 start(0, 1, 0);
	const Vector3 end(4, 1, 0);
	const Array touched = actor(Vector3(2, 1, 0), 0.5);
	// A refusal must be nil, not the empty Dictionary that means no contact. The far corner of the
	// overflowing item is 3e38 + 3e38 = 6e38, above the float maximum. The motion of 2e20 fits a
	// float but its square of 4e40 does not; the same motion is accepted when no obstacle is
	// given, because the square is needed only in a contact test.
	const struct {
		const char *what;
		Vector3 start, end;
		double radius;
		Array indices, actors, items;
	} cases[] = {
		{ "an actor record of two elements", start, end, 0.5, Array(), array_of({ touched, array_of({ Vector3(3, 1, 0), 0.5 }) }), Array() },
		{ "an actor record of four elements", start, end, 0.5, Array(), array_of({ touched, array_of({ Vector3(3, 1, 0), 0.5, 1, 2 }) }), Array() },
		{ "an actor position held as a Vector2", start, end, 0.5, Array(), array_of({ touched, actor(Variant(godot::Vector2(3, 0)), 0.5) }), Array() },
		{ "an actor radius held as a String", start, end, 0.5, Array(), array_of({ touched, actor(Vector3(3, 1, 0), String("0.5")) }), Array() },
		{ "an actor that is a Dictionary", start, end, 0.5, Array(), array_of({ touched, Dictionary() }), Array() },
		{ "an actor position with a NaN height", start, end, 0.5, Array(), array_of({ touched, actor(Vector3(3, FNaN, 0), 0.5) }), Array() },
		{ "an infinite actor radius", start, end, 0.5, Array(), array_of({ touched, actor(Vector3(3, 1, 0), INF) }), Array() },
		{ "an item that is a Vector3", start, end, 0.5, Array(), array_of({ touched }), array_of({ Vector3(3, 1, 0) }) },
		{ "an item position with a NaN", start, end, 0.5, Array(), array_of({ touched }), array_of({ box(Vector3(3, 1, FNaN), Vector3(1, 1, 1)) }) },
		{ "an item whose far corner overflows", start, end, 0.5, Array(), array_of({ touched }), array_of({ box(Vector3(3e38f, 1, 0), Vector3(3e38f, 1, 1)) }) },
		{ "a face index held as a float", start, end, 0.5, array_of({ 0.0 }), array_of({ touched }), Array() },
		{ "a face index equal to the face count", start, end, 0.5, array_of({ 1 }), array_of({ touched }), Array() },
		{ "a negative face index", start, end, 0.5, array_of({ -1 }), array_of({ touched }), Array() },
		{ "a NaN start", Vector3(FNaN, 1, 0), end, 0.5, Array(), array_of({ touched }), Array() },
		{ "an infinite end", start, Vector3(4, FINF, 0), 0.5, Array(), array_of({ touched }), Array() },
		{ "an XZ motion that overflows", Vector3(-3e38f, 1, 0), Vector3(3e38f, 1, 0), 0.5, Array(), array_of({ touched }), Array() },
		{ "a radius beyond float range", start, end, 1e39, Array(), array_of({ touched }), Array() },
		{ "a NaN radius", start, end, NaN, Array(), array_of({ touched }), Array() },
		{ "a negative radius", start, end, -0.25, Array(), array_of({ touched }), Array() },
		{ "a motion whose square overflows in a contact test", Vector3(-1e20f, 1, 0), Vector3(1e20f, 1, 0), 0.5, Array(), array_of({ touched }),
				Array() },
		{ "an overflow in a face's contact test after an actor's contact", start, end, 0.5, array_of({ 0 }),
				array_of({ touched, actor(Vector3(3e19f, 1, 0), 0.5) }), Array() },
	};
	// Confirms that valid entries in all three lists together do give a contact, so the nil
	// answers below stem from the spoiled entries.
	ASSERT_NE(contact(start, end, 0.5, array_of({ 0 }), array_of({ touched }), array_of({ box(Vector3(3, 1, 0), Vector3(1, 1, 1)) })),
			Variant(Dictionary()));
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(contact(c.start, c.end, c.radius, c.indices, c.actors, c.items), Variant());
	}
	EXPECT_TRUE(log.empty());
}

// Random scenes of walls, floors and slopes, some of the wall material, actors and item boxes
// around a step, compared with the reference.
class RandomPlanarScenes {
public:
	explicit RandomPlanarScenes(uint32_t p_seed) :
			random(p_seed) {}

	// In grid scenes values snap to multiples of 0.5, for example 1.3 becomes 1.5. That makes
	// shared corners, exact touches and equal contact times common, which free values would hardly
	// ever hit.
	float coordinate(float p_extent) {
		const float v = std::uniform_real_distribution<float>(-p_extent, p_extent)(random);
		return on_grid ? std::round(v * 2.0f) * 0.5f : v;
	}
	// The braces fix the order of the draws as x, y, z, so a seed gives the same points everywhere
	// the distribution does. Heights are halved, which keeps more faces near the height band of
	// the step.
	Float3 point(float p_extent) { return { coordinate(p_extent), coordinate(p_extent) * 0.5f, coordinate(p_extent) }; }

	// Refills every public member for one scene. on_grid is set first because the draws for
	// points, radius and actors all read it.
	void next_scene(int p_scene) {
		on_grid = p_scene % 3 == 1;
		faces.clear();
		const int face_count = 4 + int(random() % 12);
		// Counts accepted faces, not attempts: a draw whose face values are not finite is dropped
		// and repeated, so the scene still gets its full 4 to 15 faces.
		while (int(faces.size()) < face_count) {
			const Float3 a = point(3);
			Float3 b = a + point(2);
			Float3 c = a + point(2);
			if (random() % 2) {
				c = { b.x, b.y + 2.0f, b.z }; // a wall: the third corner straight above the second
			}
			CollisionFace face = kernel_test::make_face(a, b, c, random() % 5 == 0 ? 1000 : 7);
			if (!face_values_are_finite(face)) {
				continue;
			}
			// One face in six gets a normal.y one float above or below 0.2f, facing up or down, so
			// that the steepness limit is met from both sides.
			if (random() % 6 == 0) {
				face.normal.y = (random() % 2 ? 1.0f : -1.0f) * std::nextafter(0.2f, random() % 2 ? 1.0f : 0.0f);
			}
			faces.push_back(face);
		}
		start = point(3);
		end = start + point(2);
		// Grid scenes use multiples of 0.25, and the smallest draws round to 0. This brings in the
		// radius that the indexed form refuses and the other calls accept.
		radius = on_grid ? std::round(std::uniform_real_distribution<double>(0, 1.5)(random) * 4) * 0.25
						 : std::uniform_real_distribution<double>(0, 1.5)(random);
		if (p_scene % 7 == 3) {
			// Pressed against the first face's first edge, stepping along it or nearly so.
			const CollisionFace &f = faces[0];
			const Float3 along = f.b - f.a;
			const float len = std::sqrt(along.x * along.x + along.z * along.z);
			// An edge that is almost vertical has no usable XZ direction, and dividing by its
			// length would blow up the normal. The start and end drawn above then stay as they
			// are.
			if (len > 0.01f) {
				const float nx = -along.z / len;
				const float nz = along.x / len;
				// Places the centre between 0.9 and 1.1 radii from the edge's line, so the disc
				// begins slightly overlapping it or slightly clear of it.
				const float offset = float(radius) * std::uniform_real_distribution<float>(0.9f, 1.1f)(random);
				start = { f.a.x + along.x * 0.3f + nx * offset, f.a.y, f.a.z + along.z * 0.3f + nz * offset };
				// The tilt is a power of two from 1 down to 2^-23, with either sign. The smallest
				// ones turn the step toward or away from the edge by about the last bit of a
				// float, where a rounding difference from the reference would show.
				const float tilt = std::ldexp(1.0f, -int(random() % 24)) * (random() % 2 ? 1.0f : -1.0f);
				end = { start.x + along.x * 0.5f + nx * tilt, start.y, start.z + along.z * 0.5f + nz * tilt };
			}
		}
		actors.clear();
		items.clear();
		for (int i = int(random() % 4); i > 0; i--) {
			// Negative radii are drawn on purpose, -0.25 in grid scenes, so their handling is
			// compared as well.
			actors.push_back({ point(3), on_grid ? double(int(random() % 3)) * 0.5 - 0.25 : std::uniform_real_distribution<double>(-0.25, 1)(random) });
		}
		for (int i = int(random() % 3); i > 0; i--) {
			// The size is a random point too, so its components can be negative and the box may
			// extend toward lower coordinates.
			items.push_back({ point(3), point(1.5f) });
		}
		indices.clear();
		for (int64_t i = 0; i < int64_t(faces.size()); i++) {
			indices.push_back(i);
			// Lists about one face in five twice. Together with the shuffle this checks that
			// repeated indices and any order agree with the reference; on equal contact times the
			// order can decide which face is reported.
			if (random() % 5 == 0) {
				indices.push_back(i);
			}
		}
		std::shuffle(indices.begin(), indices.end(), random);
	}

	std::vector<CollisionFace> faces;
	Float3 start, end;
	double radius = 0.0;
	std::vector<reference::Actor> actors;
	std::vector<reference::Item> items;
	std::vector<int64_t> indices;

private:
	std::mt19937 random;
	bool on_grid = false;
};

Vector3 vector3(Float3 p_v) {
	return Vector3(p_v.x, p_v.y, p_v.z);
}

TEST_F(planar_movement, random_scenes_agree_with_the_reference) {
	RandomPlanarScenes scenes(1307);
	int blocked_count = 0;
	int contacts = 0;
	for (int scene = 0; scene < 3000; scene++) {
		scenes.next_scene(scene);
		SCOPED_TRACE(testing::Message() << "scene " << scene);
		load(scenes.faces);
		Array indices = indices_of(scenes.indices);
		// An Array handle shares its contents, so a plain assignment would put the two bad indices
		// below into indices as well. The route call skips them, but the contact call further down
		// would refuse the whole scene.
		Array route_indices = indices.duplicate();
		route_indices.append(-1);
		route_indices.append(int64_t(scenes.faces.size()));
		std::vector<int64_t> reference_route = scenes.indices;
		reference_route.push_back(-1);
		reference_route.push_back(int64_t(scenes.faces.size()));
		const bool expected_blocked = reference::route_blocked(scenes.faces, scenes.start, scenes.end, scenes.radius, reference_route);
		ASSERT_EQ(blocked(vector3(scenes.start), vector3(scenes.end), scenes.radius, route_indices), Variant(expected_blocked));
		blocked_count += expected_blocked;

		// The indexed form over the faces the index gives for the step's box widened by the radius.
		index(kernel_test::script_buckets(scenes.faces));
		// Narrowed to float before widening, so that the box is formed from float sums. A box that
		// differed in its last bit could take in another cell and give another list of faces.
		const float rf = float(scenes.radius);
		const Vector3 box_minimum(std::fmin(scenes.start.x, scenes.end.x) - rf, std::fmin(scenes.start.y, scenes.end.y) - rf, std::fmin(scenes.start.z, scenes.end.z) - rf);
		const Vector3 box_maximum(std::fmax(scenes.start.x, scenes.end.x) + rf, std::fmax(scenes.start.y, scenes.end.y) + rf, std::fmax(scenes.start.z, scenes.end.z) + rf);
		// The list comes from the kernel itself, so this part checks the decision over the
		// candidates and not which faces the index selects.
		const Array candidates = Engine::call(kernel, "candidates", box_minimum, box_maximum);
		std::vector<int64_t> candidate_list;
		for (int64_t i = 0; i < candidates.size(); i++) {
			candidate_list.push_back(candidates[i]);
		}
		// The reference's bool turns into 0 or 1 here, next to -1 for the radius 0 that the
		// indexed form refuses.
		const int64_t expected_indexed = scenes.radius <= 0.0 ? -1 : reference::route_blocked(scenes.faces, scenes.start, scenes.end, scenes.radius, candidate_list);
		ASSERT_EQ(blocked_indexed(vector3(scenes.start), vector3(scenes.end), scenes.radius), Variant(expected_indexed));

		Array actors;
		for (size_t i = 0; i < scenes.actors.size(); i++) {
			// Actors at even positions carry their own index as payload and those at odd positions
			// carry nil, so both forms of the answer occur.
			actors.append(actor(vector3(scenes.actors[i].position), scenes.actors[i].radius, i % 2 ? Variant() : Variant(int64_t(i))));
		}
		Array items;
		for (const reference::Item &item : scenes.items) {
			items.append(box(vector3(item.position), vector3(item.size)));
		}
		const reference::Movement expected = reference::movement(scenes.faces, scenes.start, scenes.end, scenes.radius, scenes.indices, scenes.actors, scenes.items);
		const Variant answer = contact(vector3(scenes.start), vector3(scenes.end), scenes.radius, indices, actors, items);
		// Rules out nil first: a refusal must not pass for an empty Dictionary when the reference
		// finds nothing either.
		ASSERT_EQ(answer.get_type(), Variant::DICTIONARY);
		const Dictionary hit = answer;
		ASSERT_EQ(!hit.is_empty(), expected.found);
		if (!expected.found) {
			continue;
		}
		contacts++;
		// The reference gives only the XZ parts of the normal; its height is 0 because contacts
		// are planar.
		ASSERT_TRUE(same_vector(hit.get("normal", Variant()), { expected.n.x, 0.0f, expected.n.z }));
		ASSERT_TRUE(same_vector(hit.get("final", Variant()), expected.final_centre));
		ASSERT_TRUE(same_vector(hit.get("position", Variant()), expected.position));
		ASSERT_TRUE(same_bits(double(hit.get("distance", Variant())), expected.distance));
		ASSERT_EQ(hit.get("material", Variant()), Variant(expected.material));
		// Only an actor at an even position has a payload: actor 2 must come back as 2, while
		// actor 1, an item or a face must leave the key out, which get then reads as nil.
		const bool payload = expected.actor >= 0 && expected.actor % 2 == 0;
		ASSERT_EQ(hit.get("actor", Variant()), payload ? Variant(expected.actor) : Variant());
	}
	EXPECT_GT(blocked_count, 300); // the scenes reach both answers often
	EXPECT_GT(contacts, 300);
}

} // namespace
