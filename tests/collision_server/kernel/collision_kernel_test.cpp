// OstrelCollisionKernel through the test host, as the scripts call it: the bound-method table,
// loading faces with configure, and the hit Dictionaries of ray, ray_blocked and sphere.

#include "bound_kernel.hpp"
#include "face_dictionaries.hpp"
#include "script_arrays.hpp"
#include "test_faces.hpp"

#include "kernel/hit_result.hpp"

#include <stand_in/engine_calls.hpp>

#include <test_host/bound_methods.hpp>
#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>
#include <godot_cpp/variant/vector3i.hpp>
#include <godot_cpp/variant/vector4.hpp>

#include <gdextension_interface.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using kernel_test::array_of;
using kernel_test::keys_of;
using godot::Array;
using godot::Color;
using godot::Dictionary;
using godot::String;
using godot::Variant;
using godot::Vector3;
using ostrel::kernel::CollisionFace;
using test_host::Engine;

// Doubles, because the radius and inside_det are passed as 64-bit floats; where a Vector3
// component needs one, it is cast to float.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The kernel's script API, in binding order.
const std::vector<test_host::ExpectedMethod> &kernel_api() {
	using V = Variant;
	// Built at the first call and kept, so the returned reference stays valid. Row order is
	// compared too, so a new method goes where it is bound. A return type of V::NIL stands for a
	// Variant of varying type: candidates, for one, answers nil or an Array. Object arguments also
	// state their class name.
	static const std::vector<test_host::ExpectedMethod> api = {
		{ "navigation_segment_clear", { { "width", V::INT }, { "height", V::INT }, { "terrain", V::PACKED_INT32_ARRAY }, { "objects", V::PACKED_INT32_ARRAY }, { "origin", V::VECTOR2 }, { "cell_width", V::FLOAT }, { "start", V::VECTOR3 }, { "end", V::VECTOR3 } }, V::INT, true },
		{ "navigation_avoidance_cells", { { "width", V::INT }, { "height", V::INT }, { "origin", V::VECTOR2 }, { "step", V::FLOAT }, { "extent", V::FLOAT }, { "position", V::VECTOR3 } }, V::NIL, true },
		{ "planar_route_blocked", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "radius", V::FLOAT }, { "indices", V::ARRAY } }, V::BOOL, true },
		{ "planar_movement_contact", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "radius", V::FLOAT }, { "indices", V::ARRAY }, { "actors", V::ARRAY }, { "items", V::ARRAY } }, V::NIL, true },
		{ "planar_route_blocked_indexed", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "radius", V::FLOAT } }, V::INT, false },
		{ "planar_walking_support_indexed", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "radius", V::FLOAT } }, V::INT, false },
		{ "planar_route_clearance_indexed", { { "support", V::OBJECT, "Object" }, { "collision", V::OBJECT, "Object" }, { "start", V::VECTOR3 }, { "target", V::VECTOR3 }, { "radius", V::FLOAT } }, V::INT, false },
		{ "walking_support", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "radius", V::FLOAT }, { "indices", V::ARRAY } }, V::BOOL, true },
		{ "planar_walking_support", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "radius", V::FLOAT }, { "indices", V::ARRAY } }, V::BOOL, true },
		{ "prepare_navigation_route", { { "width", V::INT }, { "height", V::INT }, { "terrain", V::PACKED_INT32_ARRAY }, { "objects", V::PACKED_INT32_ARRAY }, { "origin", V::VECTOR2 }, { "cell_width", V::FLOAT }, { "cells", V::ARRAY }, { "start", V::VECTOR3 }, { "target", V::VECTOR3 } }, V::DICTIONARY, true },
		{ "find_navigation_path", { { "width", V::INT }, { "height", V::INT }, { "terrain", V::PACKED_INT32_ARRAY }, { "objects", V::PACKED_INT32_ARRAY }, { "first", V::VECTOR2I }, { "goal", V::VECTOR2I }, { "maximum_steps", V::INT }, { "unreachable", V::BOOL } }, V::DICTIONARY, true },
		{ "configure", { { "faces", V::ARRAY } }, V::BOOL, false },
		{ "ray", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "indices", V::ARRAY } }, V::DICTIONARY, true },
		{ "ray_blocked", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "indices", V::ARRAY } }, V::BOOL, true },
		{ "sphere", { { "start", V::VECTOR3 }, { "end", V::VECTOR3 }, { "radius", V::FLOAT }, { "indices", V::ARRAY } }, V::DICTIONARY, true },
		{ "item_candidates", { { "entries", V::ARRAY }, { "minimum", V::VECTOR3 }, { "maximum", V::VECTOR3 } }, V::NIL, false },
		{ "configure_candidates", { { "buckets", V::DICTIONARY }, { "minimum", V::VECTOR3 }, { "maximum", V::VECTOR3 } }, V::BOOL, false },
		{ "candidates", { { "minimum", V::VECTOR3 }, { "maximum", V::VECTOR3 } }, V::NIL, true },
		{ "candidate_index_stats", {}, V::DICTIONARY, true },
	};
	return api;
}

// Calls go through Engine::call, so arguments and answers cross as Variants, the way a script
// passes them.
class kernel_bound : public kernel_test::BoundKernel {
protected:
	// Answers true when the whole Array was loaded. False means an element was refused, and the
	// kernel then holds no faces at all, not even those of an earlier load.
	Variant call_configure(const Array &p_faces) { return Engine::call(kernel, "configure", p_faces); }
};

// Faces 0 and 1: floors at y = 0 and y = 2, materials 7 and 9.
Array two_floors() {
	// Height and material both differ, so a hit shows which face it came from.
	return array_of({ kernel_test::face_dictionary(kernel_test::floor_face(0.0f, 7)), kernel_test::face_dictionary(kernel_test::floor_face(2.0f, 9)) });
}

// Going straight down from y 5 to y -5, the ray crosses the floor at y = 2 after 3 units and the
// one at y = 0 after 5.
const Vector3 ABOVE{ 0, 5, 0 };
const Vector3 BELOW{ 0, -5, 0 };

TEST_F(kernel_bound, bound_methods_follow_the_script_api_in_order) {
	// The methods built so far appear in the API's order, each exactly as the API states.
	EXPECT_THAT(test_host::bound_method_differences("OstrelCollisionKernel", kernel_api(), test_host::TableCoverage::PART_OF_TABLE), testing::IsEmpty());
	// The partial comparison above accepts a class that binds fewer methods than the table, so a
	// lost binding would pass it. This list asks for each method by name; a new method has to be
	// added to both.
	for (const char *built : { "navigation_segment_clear", "navigation_avoidance_cells", "planar_route_blocked", "planar_movement_contact", "planar_route_blocked_indexed", "planar_walking_support_indexed", "planar_route_clearance_indexed", "walking_support", "planar_walking_support", "prepare_navigation_route", "find_navigation_path", "configure", "ray", "ray_blocked", "sphere", "item_candidates", "configure_candidates", "candidates", "candidate_index_stats" }) {
		EXPECT_TRUE(Engine::method_info("OstrelCollisionKernel", built).has_value()) << built;
	}
}

TEST_F(kernel_bound, a_new_kernel_has_no_faces) {
	// Before configure, index 0 names no face. The answers are those of a plain miss, an empty
	// Dictionary or false, so a script cannot tell an unloaded kernel from a clear path.
	EXPECT_EQ(Engine::call(kernel, "ray", ABOVE, BELOW, array_of({ 0 })), Variant(Dictionary()));
	EXPECT_EQ(Engine::call(kernel, "ray_blocked", ABOVE, BELOW, array_of({ 0 })), Variant(false));
	EXPECT_EQ(Engine::call(kernel, "sphere", ABOVE, BELOW, 0.5, array_of({ 0 })), Variant(Dictionary()));
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_bound, configure_loads_faces_and_an_empty_array_empties_the_table) {
	ASSERT_EQ(call_configure(two_floors()), Variant(true));
	// Face 0 is listed first but face 1 is nearer, 3 units against 5, so the hit is chosen by
	// distance and not by place in the index Array.
	const Dictionary hit = Engine::call(kernel, "ray", ABOVE, BELOW, array_of({ 0, 1 }));
	EXPECT_EQ(hit.get("face", Variant()), Variant(int64_t(1)));
	EXPECT_EQ(hit.get("material", Variant()), Variant(int64_t(9)));

	// An empty Array is a valid load and not a refusal. It replaces the old table, after which 0
	// and 1 are out of range and are passed over.
	ASSERT_EQ(call_configure(Array()), Variant(true));
	EXPECT_EQ(Engine::call(kernel, "ray", ABOVE, BELOW, array_of({ 0, 1 })), Variant(Dictionary()));
	EXPECT_TRUE(log.empty());
}

// The second face of an Array of faces; Dictionaries are shared, so writing it writes the element.
Dictionary second(const Array &p_faces) {
	return p_faces[1];
}

// Each spoiler changes the second of two good faces; configure must then refuse, and the faces of
// an earlier load must be gone.
TEST_F(kernel_bound, configure_refuses_a_bad_element_and_keeps_nothing) {
	// The spoiler receives the Array and not the face, because the first two cases replace the
	// element itself. Vector keys need a real Vector3 with finite components: neither three
	// numbers in an Array nor a Vector3i is converted. A missing key is refused, whether it holds
	// a vector, a number or a color.
	const struct {
		const char *what;
		std::function<void(Array &)> spoil;
	} cases[] = {
		{ "element not a Dictionary", [](Array &f) { f[1] = 3; } },
		{ "element an Array", [](Array &f) { f[1] = Array(); } },
		{ "normal as an Array of three numbers", [](Array &f) { second(f)["normal"] = array_of({ 0.0, 1.0, 0.0 }); } },
		{ "a as a Vector3i", [](Array &f) { second(f)["a"] = godot::Vector3i(1, 2, 3); } },
		{ "minimum with a NaN component", [](Array &f) { second(f)["minimum"] = Vector3(0, float(NaN), 0); } },
		{ "inside_cross with an infinite component", [](Array &f) { second(f)["inside_cross"] = Vector3(float(INF), 0, 0); } },
		{ "c missing", [](Array &f) { second(f).erase("c"); } },
		{ "inside_edge nil", [](Array &f) { second(f)["inside_edge"] = Variant(); } },
		{ "inside_det infinite", [](Array &f) { second(f)["inside_det"] = INF; } },
		{ "inside_det NaN", [](Array &f) { second(f)["inside_det"] = NaN; } },
		{ "inside_det missing", [](Array &f) { second(f).erase("inside_det"); } },
		{ "material missing", [](Array &f) { second(f).erase("material"); } },
		{ "color missing", [](Array &f) { second(f).erase("color"); } },
		{ "color a Vector4", [](Array &f) { second(f)["color"] = godot::Vector4(1, 1, 1, 1); } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Good faces have to be in place before the bad load; otherwise the empty answers below
		// would say nothing about the earlier faces being dropped.
		ASSERT_EQ(call_configure(two_floors()), Variant(true));
		// Built anew for each case, since the spoilers write into shared Dictionaries and would
		// carry one fault into the next case.
		Array faces = two_floors();
		c.spoil(faces);
		EXPECT_EQ(call_configure(faces), Variant(false));
		// Face 0 of the refused Array is good and lies on the ray, so a loader that kept what came
		// before the bad element would give a hit here.
		EXPECT_EQ(Engine::call(kernel, "ray", ABOVE, BELOW, array_of({ 0, 1 })), Variant(Dictionary()));
		EXPECT_EQ(Engine::call(kernel, "ray_blocked", ABOVE, BELOW, array_of({ 0, 1 })), Variant(false));
	}
	EXPECT_TRUE(log.empty());
}

// Numbers are read with the engine's conversions; extra keys are ignored.
TEST_F(kernel_bound, configure_converts_inside_det_and_material_like_the_engine) {
	// These two keys are converted where the vector keys demand their exact type. Nil counts as a
	// value and reads 0, while a missing key is refused, as is an inside_det that is infinite or
	// NaN.
	const struct {
		const char *what;
		Variant inside_det;
		Variant material;
		int64_t stored_material;
		bool hits; // the inside test passes for (0, 0, 0) only with inside_det 1600
	} cases[] = {
		{ "the float values", 1600.0, int64_t(7), 7, true },
		{ "an integer inside_det", int64_t(1600), int64_t(7), 7, true },
		{ "inside_det as text", String("1600"), int64_t(7), 7, true },
		{ "inside_det as text that spells no number reads 0", String("wide"), int64_t(7), 7, false },
		{ "inside_det nil reads 0", Variant(), int64_t(7), 7, false },
		{ "material as a float is truncated", 1600.0, 12.9, 12, true },
		{ "material as text", 1600.0, String("1000"), 1000, true },
		{ "material as a bool", 1600.0, true, 1, true },
		{ "material as a Vector3 reads 0", 1600.0, Vector3(1, 2, 3), 0, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Dictionary face = kernel_test::face_dictionary(kernel_test::floor_face());
		face["inside_det"] = c.inside_det;
		face["material"] = c.material;
		face["note"] = "ignored";
		// The load succeeds even where inside_det turns into 0. Such a face is stored and simply
		// cannot be hit at this point, so a wrong text value shows up as a miss and not as a
		// refusal.
		ASSERT_EQ(call_configure(array_of({ face })), Variant(true));
		const Dictionary hit = Engine::call(kernel, "ray", ABOVE, BELOW, array_of({ 0 }));
		ASSERT_EQ(!hit.is_empty(), c.hits);
		if (c.hits) {
			EXPECT_EQ(hit.get("material", Variant()), Variant(c.stored_material));
		}
	}
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_bound, ray_answers_the_hit_dictionary_in_key_order) {
	ASSERT_EQ(call_configure(two_floors()), Variant(true));
	// Face 1 stands in the way at y = 2 but is not listed, so the ray passes through it. The index
	// Array limits what can be hit.
	const Dictionary hit = Engine::call(kernel, "ray", ABOVE, BELOW, array_of({ 0 }));
	// A Dictionary keeps its keys in insertion order, so this checks the order in which they are
	// written as well as their names.
	EXPECT_EQ(keys_of(hit), (std::vector<std::string>{ "position", "normal", "material", "face", "distance", "color" }));
	EXPECT_EQ(hit.get("position", Variant()), Variant(Vector3(0, 0, 0)));
	EXPECT_EQ(hit.get("normal", Variant()), Variant(Vector3(0, 1, 0)));
	EXPECT_EQ(hit.get("material", Variant()), Variant(int64_t(7)));
	EXPECT_EQ(hit.get("face", Variant()), Variant(int64_t(0)));
	// From y 5 to y 0 is 5, a length in world units and not a fraction of the ray, which is 10
	// long and would give 0.5.
	EXPECT_EQ(hit.get("distance", Variant()), Variant(5.0));
	EXPECT_EQ(hit.get("color", Variant()), Variant(Color(0.25f, 0.5f, 0.75f, 1.0f)));
	EXPECT_EQ(Engine::call(kernel, "ray_blocked", ABOVE, BELOW, array_of({ 0 })), Variant(true));
	EXPECT_TRUE(log.empty());
}

// With the library loaded, a hit builds no key: making its Dictionary costs the Dictionary itself
// and, for each key, at most making the value, storing it and freeing the emptied temporary.
TEST_F(kernel_bound, a_hit_dictionary_is_built_from_keys_made_at_load) {
	// Made before the meter starts, so that building the face is not counted. Calling
	// make_hit_result directly also leaves out the cost of passing arguments through the engine.
	const CollisionFace face = kernel_test::floor_face(0.0f, 7);
	const godot::stand_in::EngineCallMeter meter;
	const Dictionary hit = ostrel::kernel::make_hit_result(face, 0, { 0, 0, 0 }, { 0, 1, 0 }, 5.0);
	// Read before anything else touches the Dictionary, because size() can itself call the engine
	// and raise the count.
	const uint64_t calls = meter.elapsed().total();
	ASSERT_EQ(hit.size(), 6);
	// One call for the Dictionary and up to 3 for each of its 6 keys gives a limit of 19. It is an
	// upper bound, so a cheaper build passes, while making a key String at each hit would add
	// calls on top.
	EXPECT_LE(calls, 1u + 3u * 6u);
}

// Index elements are read with the engine's Variant-to-integer conversion; what is not a face
// index afterwards is skipped.
TEST_F(kernel_bound, ray_converts_index_elements_like_the_engine) {
	ASSERT_EQ(call_configure(two_floors()), Variant(true));
	// The two faces make the conversions visible: 1.9 gives face 1, where rounding would give 2
	// and no hit, and a nil element hits face 0 instead of being skipped. The values -1 and 2 sit
	// just outside the valid range of 0 to 1.
	const struct {
		const char *what;
		Array indices;
		Variant face; // nil: no hit
	} cases[] = {
		{ "a float is truncated", array_of({ 1.9 }), int64_t(1) },
		{ "text is parsed", array_of({ String("1") }), int64_t(1) },
		{ "a Vector3 reads 0", array_of({ Vector3(1, 1, 1) }), int64_t(0) },
		{ "nil reads 0", array_of({ Variant() }), int64_t(0) },
		{ "a NaN float is no index", array_of({ NaN }), Variant() },
		{ "an infinite float is no index", array_of({ INF }), Variant() },
		{ "a negative index", array_of({ -1 }), Variant() },
		{ "the face count", array_of({ 2 }), Variant() },
		{ "no indices", Array(), Variant() },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		const Dictionary hit = Engine::call(kernel, "ray", ABOVE, BELOW, c.indices);
		// get falls back to nil when the key is absent, so one comparison covers both hit and
		// miss.
		EXPECT_EQ(hit.get("face", Variant()), c.face);
		// ray_blocked has to read the indices by the same rules, so it is true exactly where ray
		// is expected to find a face.
		EXPECT_EQ(Engine::call(kernel, "ray_blocked", ABOVE, BELOW, c.indices), Variant(c.face.get_type() != Variant::NIL));
	}
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_bound, sphere_adds_the_final_centre) {
	ASSERT_EQ(call_configure(two_floors()), Variant(true));
	// The centre moves down from y 2 to 0.5 with radius 1, which would sink the sphere 0.5 into
	// the floor at y = 0. Face 1 lies at the height of the start and is left out of the indices so
	// that it cannot be the one hit.
	const Dictionary hit = Engine::call(kernel, "sphere", Vector3(1, 2, 2), Vector3(1, 0.5f, 2), 1.0, array_of({ 0 }));
	EXPECT_EQ(keys_of(hit), (std::vector<std::string>{ "position", "normal", "material", "face", "distance", "color", "final" }));
	EXPECT_EQ(hit.get("position", Variant()), Variant(Vector3(1, 0, 2)));
	EXPECT_EQ(hit.get("normal", Variant()), Variant(Vector3(0, 1, 0)));
	EXPECT_EQ(hit.get("material", Variant()), Variant(int64_t(7)));
	EXPECT_EQ(hit.get("face", Variant()), Variant(int64_t(0)));
	// 2 is the span from the starting centre to the contact point at y = 0. The centre itself
	// moves by 1, so distance must not be read as the length travelled.
	EXPECT_EQ(hit.get("distance", Variant()), Variant(2.0));
	EXPECT_EQ(hit.get("color", Variant()), Variant(Color(0.25f, 0.5f, 0.75f, 1.0f)));
	// The centre comes to rest one radius above the contact, at y 0 + 1, instead of at the
	// requested 0.5; x and z are unchanged because the move is straight down.
	EXPECT_EQ(hit.get("final", Variant()), Variant(Vector3(1, 1, 2)));
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_bound, sphere_refuses_input_that_would_make_non_finite_contacts) {
	ASSERT_EQ(call_configure(two_floors()), Variant(true));
	// With radius 1 this same move hits face 0 in the test above, so an empty answer below comes
	// from the one value each case changes.
	const Vector3 start(1, 2, 2);
	const Vector3 end(1, 0.5f, 2);
	// 1e39 is finite as a double but above the largest float, about 3.4e38. A check made before
	// narrowing to float would pass it and then work with an infinite radius, so the radius field
	// stays a double to bring the value in whole.
	const struct {
		const char *what;
		Vector3 start, end;
		double radius;
	} cases[] = {
		{ "a negative radius", start, end, -0.5 },
		{ "a NaN radius", start, end, NaN },
		{ "an infinite radius", start, end, INF },
		{ "a radius beyond float range", start, end, 1e39 },
		{ "a NaN start", Vector3(float(NaN), 2, 2), end, 1.0 },
		{ "an infinite end", start, Vector3(1, float(-INF), 2), 1.0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// A refusal has the same form as a miss, an empty Dictionary with nothing logged, so a
		// script gets no separate sign that its input was bad.
		EXPECT_EQ(Engine::call(kernel, "sphere", c.start, c.end, c.radius, array_of({ 0, 1 })), Variant(Dictionary()));
	}
	EXPECT_TRUE(log.empty());
}

} // namespace
