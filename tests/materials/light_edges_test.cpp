// Light edges through the binding: the edge box of lights whose source is off screen, the swing
// of character lights, and the entries left to the script.

#include "light_edges.hpp"
#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <cmath>
#include <functional>
#include <limits>

using namespace godot;
using namespace materials_test;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr double NAN_D = std::numeric_limits<double>::quiet_NaN();
constexpr double INF_D = std::numeric_limits<double>::infinity();

// Builds a new array for each call, so a test can append to its planes and get a clean list back
// by calling this again.
Array view_planes() {
	Array planes;
	planes.append(Plane(Vector3(1, 0, 0), 10)); // x at most 10
	return planes;
}

// Has no "seen", "scale" or "angle": such a light needs only its position and visibility, and the
// pass writes the scale.
Dictionary character_light(const Vector3 &p_position, bool p_visible) {
	Dictionary entry;
	entry[String("character")] = true;
	entry[String("visible")] = p_visible;
	entry[String("position")] = p_position;
	return entry;
}

// A light whose source is off screen but was seen: tested with its edge box.
Dictionary seen_light(const Vector3 &p_position, const Variant &p_scale = 2.0, const Variant &p_angle = 0.0) {
	// The defaults give a half-extent of 1. Scale and angle are Variants so that cases can pass
	// integers or text.
	Dictionary entry;
	entry[String("character")] = false;
	entry[String("visible")] = false;
	entry[String("seen")] = true;
	entry[String("position")] = p_position;
	entry[String("scale")] = p_scale;
	entry[String("angle")] = p_angle;
	return entry;
}

class MaterialsLightEdgesTest : public testing::Test {
protected:
	void SetUp() override { stand_in::clear_engine_messages(); }
	void TearDown() override { expect_no_engine_messages(); }

	// Returns the same shared Dictionary that was stored, so results can be read from it after the
	// pass.
	Dictionary add(const Dictionary &p_entry) {
		states.append(p_entry);
		return p_entry;
	}

	// Answers the index of the first entry left to the script, or the number of entries when all
	// were settled.
	int64_t prepare(int64_t p_start = 0) { return binding->prepare_projection_light_edges(states, planes, flicker, padding, p_start); }

public:
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Array states;
	Array planes = view_planes();
	double flicker = 0.0;
	double padding = 0.0;
};

TEST_F(MaterialsLightEdgesTest, ArgumentsAreCheckedBeforeAnyEntry) {
	const Dictionary first = add(seen_light(Vector3()));
	add(seen_light(Vector3()));
	struct Case {
		const char *name;
		int64_t start;
		std::function<void(MaterialsLightEdgesTest &)> set;
		int64_t result;
	};
	// Here the plane list is checked as a whole before any entry, so one wrong element refuses the
	// call even if no light would reach it. A start out of range answers the entry count, the
	// other refusals answer the start.
	const Case cases[] = {
		{ "start before the entries", -1, nullptr, 2 },
		{ "start past the entries", 3, nullptr, 2 },
		{ "flicker not a number", 1, [](auto &p_test) { p_test.flicker = NAN_D; }, 1 },
		{ "flicker infinite", 0, [](auto &p_test) { p_test.flicker = -INF_D; }, 0 },
		{ "padding infinite", 0, [](auto &p_test) { p_test.padding = INF_D; }, 0 },
		{ "a plane that is not a Plane, after the one that decides", 0, [](auto &p_test) { p_test.planes.append(AABB()); }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		flicker = 0.0;
		padding = 0.0;
		planes = view_planes();
		if (c.set) {
			c.set(*this);
		}
		EXPECT_EQ(prepare(c.start), c.result);
		EXPECT_FALSE(first.has(String("edge_visible")));
	}
	// Negative values are accepted as long as they are finite. The box shrinks to a half-extent of
	// 0.75 and still lies inside the plane.
	flicker = -3.5;
	padding = -0.25;
	planes = view_planes();
	EXPECT_EQ(prepare(), 2);
	EXPECT_EQ(first[String("edge_visible")], Variant(true));
}

TEST_F(MaterialsLightEdgesTest, EachMalformedEntryIsLeftToTheScript) {
	using Spoil = std::function<void(Dictionary &)>;
	const auto set = [](const char *p_key, const Variant &p_value) -> Spoil { return [p_key, p_value](Dictionary &p_entry) { p_entry[String(p_key)] = p_value; }; };
	const auto erase = [](const char *p_key) -> Spoil { return [p_key](Dictionary &p_entry) { p_entry.erase(String(p_key)); }; };
	struct Case {
		const char *name;
		Dictionary entry;
		Spoil spoil;
	};
	const Case cases[] = {
		{ "character an int", seen_light(Vector3()), set("character", 0) },
		{ "visible missing", seen_light(Vector3()), erase("visible") },
		{ "visible a text", seen_light(Vector3()), set("visible", String("true")) },
		{ "character light without position", character_light(Vector3(), true), erase("position") },
		{ "character light at a Vector3i", character_light(Vector3(), true), set("position", Vector3i(1, 2, 3)) },
		{ "character light at NaN", character_light(Vector3(0, NAN_F, 0), true), nullptr },
		{ "seen an int", seen_light(Vector3()), set("seen", 1) },
		{ "seen, position missing", seen_light(Vector3()), erase("position") },
		{ "seen, scale a text", seen_light(Vector3(), String("2")), nullptr },
		{ "seen, angle missing", seen_light(Vector3()), erase("angle") },
		{ "seen, position infinite", seen_light(Vector3(INFINITY, 0, 0)), nullptr },
		{ "seen, scale not a number", seen_light(Vector3(), NAN_D), nullptr },
		{ "seen, angle infinite", seen_light(Vector3(), 2.0, INF_D), nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		states.clear();
		const Dictionary first = add(seen_light(Vector3()));
		// Duplicated because the case table shares its Dictionaries, and the spoiling would
		// otherwise change the table's own entry. Cases without a Spoil are malformed from the
		// start.
		Dictionary refused = add(c.entry.duplicate());
		if (c.spoil) {
			c.spoil(refused);
		}
		const Dictionary after = add(seen_light(Vector3()));
		// Taken after the spoiling, so any difference in size could only come from the pass.
		const Dictionary before = refused.duplicate();
		EXPECT_EQ(prepare(), 1);
		EXPECT_EQ(first[String("edge_visible")], Variant(true));
		EXPECT_FALSE(refused.has(String("edge_visible")));
		EXPECT_EQ(refused.size(), before.size()); // a character light's scale included
		EXPECT_FALSE(after.has(String("edge_visible")));
		// Resuming past the refused entry settles the last one, so a refusal does not affect its
		// neighbours.
		EXPECT_EQ(prepare(2), 3);
		EXPECT_EQ(after[String("edge_visible")], Variant(true));
	}
	states.clear();
	states.append(Array());
	EXPECT_EQ(prepare(), 0);
}

// A light that is visible is settled as true, and one that was never seen as false, without
// reading position, scale or angle. The text given as scale would refuse the entry if it were
// read.
TEST_F(MaterialsLightEdgesTest, LightsSettledWithoutGeometry) {
	Dictionary visible;
	visible[String("visible")] = true; // character absent: no character light
	add(visible);
	Dictionary unseen;
	unseen[String("visible")] = false;
	add(unseen);
	Dictionary not_seen = seen_light(Vector3(100, 0, 0), String("never read"));
	not_seen[String("seen")] = false;
	add(not_seen);
	EXPECT_EQ(prepare(), 3);
	EXPECT_EQ(visible[String("edge_visible")], Variant(true));
	EXPECT_EQ(unseen[String("edge_visible")], Variant(false));
	EXPECT_EQ(not_seen[String("edge_visible")], Variant(false));
	// Only "edge_visible" was added; a light that is not a character light gets no scale.
	EXPECT_EQ(visible.size(), 2);

	// With no planes, "seen" is not even read.
	unseen[String("seen")] = String("malformed");
	planes = Array();
	EXPECT_EQ(prepare(), 3);
	EXPECT_EQ(unseen[String("edge_visible")], Variant(false));
	planes = view_planes();
	// With a plane in the list "seen" is needed again, and its wrong type stops the pass at the
	// second entry.
	EXPECT_EQ(prepare(), 1);
}

// The half-extent is (|sin angle| + |cos angle|) times half the size of the scale, plus the
// padding, and it is the same along each axis. Touching the plane counts as visible.
TEST_F(MaterialsLightEdgesTest, EdgeBoxAgainstThePlanes) {
	struct Case {
		const char *name;
		Dictionary entry;
		double padding;
		bool edge_visible;
	};
	// At an eighth turn the box of a light at 11.4 starts near 9.986 and is visible, while at
	// 11.42 it starts near 10.006 and is not. With padding 0.5 the half-extent is 1.5, so 11.5
	// just touches; with -0.5 it is 0.5, and 10.75 stays outside.
	const Case cases[] = {
		// Scale 2 at angle 0: half-extent 1.
		{ "touching the plane", seen_light(Vector3(11, 0, 0)), 0.0, true },
		{ "just beyond it", seen_light(Vector3(11.00001f, 0, 0)), 0.0, false },
		{ "inside", seen_light(Vector3(0, 0, 0)), 0.0, true },
		{ "a negative scale counts by its size", seen_light(Vector3(11, 0, 0), -2.0), 0.0, true },
		{ "integer scale and angle", seen_light(Vector3(11, 0, 0), 2, 0), 0.0, true },
		// At an eighth turn the half-extent is sqrt(2).
		{ "an eighth turn reaches further", seen_light(Vector3(11.4f, 0, 0), 2.0, PI / 4), 0.0, true },
		{ "but not this far", seen_light(Vector3(11.42f, 0, 0), 2.0, PI / 4), 0.0, false },
		{ "padding grows the box", seen_light(Vector3(11.5f, 0, 0)), 0.5, true },
		{ "negative padding shrinks it", seen_light(Vector3(10.75f, 0, 0)), -0.5, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		states.clear();
		add(c.entry);
		padding = c.padding;
		EXPECT_EQ(prepare(), 1);
		EXPECT_EQ(c.entry[String("edge_visible")], Variant(c.edge_visible));
	}

	// The half-extent is rounded once to single precision, and the corners are taken from it.
	const double reach = (std::fabs(std::sin(1.0)) + std::fabs(std::cos(1.0))) * (3.0 * 0.5) + 0.125;
	const float e = float(reach);
	const AABB box = ostrel::light_edge_box(Vector3(1, 2, 3), -3.0, 1.0, 0.125);
	EXPECT_EQ(box.position, Vector3(1.0f - e, 2.0f - e, 3.0f - e));
	EXPECT_EQ(box.size, Vector3(e * 2.0f, e * 2.0f, e * 2.0f));
}

// The scale is 15 plus 5 times |sin(x + flicker)|, and "edge_visible" simply repeats "visible". At
// x = 0 this gives 15, and at a quarter turn 20; the y and z of 50 play no part.
TEST_F(MaterialsLightEdgesTest, CharacterLightsSwingOverTheFrames) {
	const Dictionary at_zero = add(character_light(Vector3(0, 0, 0), false));
	const Dictionary quarter = add(character_light(Vector3(float(PI / 2), 50, 50), true));
	const Dictionary moving = add(character_light(Vector3(0.25f, 0, 0), true));
	planes = Array(); // a character light's answer does not depend on the planes
	// This plane would put all three lights outside, so the true answers below can only come from
	// "visible".
	planes.append(Plane(Vector3(1, 0, 0), -1000));
	EXPECT_EQ(prepare(), 3);
	EXPECT_EQ(at_zero[String("scale")], Variant(15.0));
	EXPECT_EQ(at_zero[String("edge_visible")], Variant(false));
	EXPECT_EQ(quarter[String("scale")], Variant(20.0));
	EXPECT_EQ(quarter[String("edge_visible")], Variant(true));

	// Frame by frame the flicker moves the phase; each step rounds to single precision.
	for (int frame = 1; frame <= 8; frame++) {
		SCOPED_TRACE(frame);
		// The flicker is the whole offset for the frame and is not added up between passes. In
		// frame 1 the phase is 0.25 + 0.4 = 0.65, which gives a scale of about 18.03.
		flicker = 0.4 * frame;
		EXPECT_EQ(prepare(), 3);
		// The casts repeat the order in which the binding rounds. Leaving one out could change the
		// last bit and fail the exact comparison.
		const float t = float(double(0.25f) + flicker);
		const float swing = float(std::fabs(std::sin(double(t))) * 5.0);
		const double expected = double(float(double(swing) + 15.0));
		EXPECT_EQ(moving[String("scale")], Variant(expected));
		EXPECT_GE(expected, 15.0);
		EXPECT_LE(expected, 20.0);
	}
}

} // namespace
