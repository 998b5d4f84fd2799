// Prop preparation through the binding: refusals and resume points, metadata and record writes,
// light pool entries and draw ids, in its three forms.

#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/typed_array.hpp>

#include <cmath>
#include <functional>
#include <limits>

using namespace godot;
using namespace materials_test;

namespace {

// Runs a pass over an array of prop records and checks what it leaves in node metadata, the
// records, the light pool dictionary and the list of draw ids. The pass answers an index: the
// record count when it got through, otherwise the record it stopped at, which the caller handles
// itself before resuming one further on. Tests build records around nodes in a test scene, set the
// fixture's planes, radius and flags, and then call prepare(), which hands those shared members to
// one of three entry points. A colour computed in one pass is stored in the record and reaches the
// metadata in the next.
const Color LOCAL(0.5f, 0.25f, 0.125f, 0.75f);
// Differs from both LOCAL and WHITE, so a test can tell whether the metadata was written and from
// which colour.
const Color OLD_DIFFUSE(0.1f, 0.2f, 0.3f, 1.0f);
const Color WHITE(1, 1, 1, 1);
const Vector3 FOCUS(0, 0, 0);
constexpr double RADIUS = 8.0;

// The view: x at most 10 (the volume's only plane).
Array view_planes() {
	Array planes;
	// The normal points out of the volume: x = 20 gives 20 - 10 = 10, outside, while x = 3 gives
	// -7, inside.
	planes.append(Plane(Vector3(1, 0, 0), 10));
	return planes;
}

// The shadow volume: x at least -5.
Array shadow_planes() {
	Array planes;
	// With the normal reversed, x = -20 gives 20 - 5 = 15, outside, and x = 0 gives -5, inside.
	planes.append(Plane(Vector3(-1, 0, 0), 5));
	return planes;
}

Dictionary light(const Variant &p_path = String("res://torch.tscn")) {
	Dictionary light;
	light[String("path")] = p_path;
	return light;
}

// An empty light Dictionary means an unlit prop, which gets no pool entry. The three keys are
// filled in even at their defaults, because a value of the wrong type makes the pass stop.
Dictionary description(const Dictionary &p_light = Dictionary(), bool p_shadow = false, bool p_structural = false) {
	Dictionary description;
	description[String("light")] = p_light;
	description[String("shadow")] = p_shadow;
	description[String("structural")] = p_structural;
	return description;
}

// A Dictionary shares its storage when copied, so writing through the result changes the record
// itself. If the record has no description, the result is a new empty Dictionary and such a write
// is lost.
Dictionary description_of(const Dictionary &p_record) {
	return p_record.get(String("description"), Variant());
}

// ORDERED and OWNED also take the draw id list; OWNED can read a record's projection array in
// place of its description.
enum class Form {
	PLAIN,
	ORDERED,
	OWNED,
};

class MaterialsPropPreparationTest : public testing::Test {
protected:
	void SetUp() override {
		stand_in::clear_engine_messages();
		stand_in::clear_engine_writes();
	}
	// Applies to the refusals too: the pass has to stop without printing an engine error.
	void TearDown() override { expect_no_engine_messages(); }

	// A prop node inside the tree with the three metadata entries the pass requires.
	Node3D *add_prop(const Vector3 &p_origin) {
		Node3D *node = memnew(Node3D);
		scene.root()->add_child(node);
		// Needs the node in the tree already, since a global transform is resolved through its
		// parents.
		node->set_global_transform(Transform3D(Basis(), p_origin));
		// Both flags start false, so a true found later shows that the pass wrote it.
		node->set_meta("mirn_prop_onscreen", false);
		node->set_meta("mirn_actor_lighting", false);
		node->set_meta("mirn_local_diffuse", OLD_DIFFUSE);
		return node;
	}

	// The WeakRef does not own the node, so a test can free a prop while its record stays. The
	// default description is built anew on every call, so editing one record's description leaves
	// the others alone.
	static Dictionary record_of(Object *p_node, const Dictionary &p_description = description()) {
		Ref<WeakRef> weak = memnew(WeakRef);
		weak->set_obj(p_node);
		Dictionary record;
		record[String("node")] = weak;
		record[String("local")] = LOCAL;
		record[String("description")] = p_description;
		return record;
	}

	// Appends a record for a new prop at p_origin; answers the prop.
	Node3D *add_record(const Vector3 &p_origin, const Dictionary &p_description = description()) {
		Node3D *node = add_prop(p_origin);
		records.append(record_of(node, p_description));
		return node;
	}

	// Returned by value but sharing storage with the array element, so record(1)[key] = value does
	// change the record, even from this const method.
	Dictionary record(int64_t p_index) const { return records[p_index]; }

	int64_t prepare(Form p_form = Form::PLAIN, int64_t p_start = 0) {
		switch (p_form) {
			case Form::PLAIN:
				return binding->prepare_projection_props(records, pools, planes, shadows_list, shadows, torchlit, FOCUS, radius, p_start);
			case Form::ORDERED:
				return binding->prepare_projection_props_ordered(records, pools, planes, shadows_list, shadows, torchlit, FOCUS, radius, p_start, draw_ids);
			case Form::OWNED:
				return binding->prepare_owned_projection_props(records, pools, planes, shadows_list, shadows, torchlit, FOCUS, radius, p_start, draw_ids);
		}
		// Reached only with a value outside the enum; -100 equals no result that the tests expect.
		return -100;
	}

	// Pools are keyed by instance id as an int64_t. A missing entry comes back as an empty
	// Dictionary, so use has() to test for presence.
	Dictionary pool_of(const Object *p_node) const { return pools.get(int64_t(p_node->get_instance_id()), Variant()); }

public:
	// These members are public because the case tables set them through a reference to this class
	// from inside the test classes derived from it, which protected access would not allow. The
	// scene comes first, so it is destroyed after the other members here.
	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Array records;
	Dictionary pools;
	Array planes = view_planes();
	Array shadows_list = shadow_planes();
	Array draw_ids;
	bool shadows = false;
	bool torchlit = false;
	double radius = RADIUS;
};

TEST_F(MaterialsPropPreparationTest, ArgumentsAreCheckedBeforeAnyRecord) {
	Node3D *prop = add_record(Vector3());
	add_record(Vector3());
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	struct Case {
		const char *name;
		int64_t start;
		std::function<void(MaterialsPropPreparationTest &)> set;
		// A start outside the records answers the record count, 2, leaving nothing to resume. A
		// bad radius or plane answers the start itself, so the caller takes over from there.
		int64_t result;
	};
	const Case cases[] = {
		{ "start before the records", -1, nullptr, 2 },
		{ "start past the records", 3, nullptr, 2 },
		{ "start at the end", 2, nullptr, 2 },
		{ "radius 0", 1, [](auto &p_test) { p_test.radius = 0.0; }, 1 },
		{ "radius negative", 0, [](auto &p_test) { p_test.radius = -1.0; }, 0 },
		{ "radius infinite", 0, [inf](auto &p_test) { p_test.radius = inf; }, 0 },
		{ "radius not a number", 0, [nan](auto &p_test) { p_test.radius = nan; }, 0 },
		{ "a view plane that is not a Plane", 1, [](auto &p_test) { p_test.planes.append(Vector3()); }, 1 },
		{ "with shadows, a shadow plane that is not a Plane", 0, [](auto &p_test) {
			 p_test.shadows = true;
			 p_test.shadows_list.append(1);
		 },
				0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Undoes the previous case, whose bad radius or plane would otherwise decide this one.
		radius = RADIUS;
		planes = view_planes();
		shadows_list = shadow_planes();
		shadows = false;
		// The cases that only vary the start carry no function, and calling an empty std::function
		// throws.
		if (c.set) {
			c.set(*this);
		}
		for (Form form : { Form::PLAIN, Form::ORDERED, Form::OWNED }) {
			EXPECT_EQ(prepare(form, c.start), c.result);
		}
		// Still false, so the arguments were turned down before the first record was written.
		EXPECT_EQ(prop->get_meta("mirn_actor_lighting"), Variant(false));
	}

	// Without shadows the shadow list is not read.
	shadows = false;
	shadows_list.append(String("anything"));
	EXPECT_EQ(prepare(), 2);
}

TEST_F(MaterialsPropPreparationTest, EachRefusalStopsAtItsRecordAndWritesNothingThere) {
	struct Case {
		const char *name;
		std::function<void(Dictionary &, Node3D *)> spoil;
	};
	const Case cases[] = {
		{ "not a Dictionary", [this](Dictionary &, Node3D *) { records[1] = Array(); } },
		{ "no node", [](Dictionary &p_record, Node3D *) { p_record.erase(String("node")); } },
		{ "node not a WeakRef", [](Dictionary &p_record, Node3D *p_node) { p_record[String("node")] = p_node; } },
		{ "scripted WeakRef", [](Dictionary &p_record, Node3D *) { attach_script(Object::cast_to<Object>(p_record[String("node")].get_validated_object())); } },
		{ "target not a Node3D", [this](Dictionary &p_record, Node3D *) {
			 Node *plain = memnew(Node);
			 scene.root()->add_child(plain);
			 // Retargets the WeakRef already in the record, so only the type of its target is
			 // wrong.
			 Ref<WeakRef>(p_record[String("node")])->set_obj(plain);
		 } },
		{ "scripted target", [](Dictionary &, Node3D *p_node) { attach_script(p_node); } },
		{ "description missing", [](Dictionary &p_record, Node3D *) { p_record.erase(String("description")); } },
		{ "local missing", [](Dictionary &p_record, Node3D *) { p_record.erase(String("local")); } },
		{ "local a Vector4", [](Dictionary &p_record, Node3D *) { p_record[String("local")] = Vector4(1, 1, 1, 1); } },
		{ "light an Array", [](Dictionary &p_record, Node3D *) { description_of(p_record)[String("light")] = Array(); } },
		{ "shadow an int", [](Dictionary &p_record, Node3D *) { description_of(p_record)[String("shadow")] = 0; } },
		{ "structural nil", [](Dictionary &p_record, Node3D *) { description_of(p_record)[String("structural")] = Variant(); } },
		{ "no mirn_prop_onscreen", [](Dictionary &, Node3D *p_node) { p_node->remove_meta("mirn_prop_onscreen"); } },
		{ "no mirn_actor_lighting", [](Dictionary &, Node3D *p_node) { p_node->remove_meta("mirn_actor_lighting"); } },
		{ "no mirn_local_diffuse", [](Dictionary &, Node3D *p_node) { p_node->remove_meta("mirn_local_diffuse"); } },
		{ "light without path", [](Dictionary &p_record, Node3D *) {
			 Dictionary bare;
			 // The unrelated key keeps this Dictionary from being empty, which would mean no light
			 // and pass.
			 bare[String("colour")] = WHITE;
			 description_of(p_record)[String("light")] = bare;
		 } },
		{ "pool entry not a Dictionary", [this](Dictionary &p_record, Node3D *p_node) {
			 description_of(p_record)[String("light")] = light();
			 pools[int64_t(p_node->get_instance_id())] = Array();
		 } },
		{ "pool entry nil", [this](Dictionary &p_record, Node3D *p_node) {
			 description_of(p_record)[String("light")] = light();
			 // A key holding nil counts as a present entry of the wrong type, not as a missing one
			 // to be created.
			 pools[int64_t(p_node->get_instance_id())] = Variant();
		 } },
		{ "pool state not a Dictionary", [](Dictionary &p_record, Node3D *p_node) {
			 description_of(p_record)[String("light")] = light();
			 p_node->set_meta("mirn_light_pool_state", 1.0);
		 } },
		{ "pool state without scale", [](Dictionary &p_record, Node3D *p_node) {
			 description_of(p_record)[String("light")] = light();
			 // Two of the three keys are present, so the missing scale alone causes the refusal.
			 Dictionary state;
			 state[String("phase")] = 1.0;
			 state[String("angle")] = 1.0;
			 p_node->set_meta("mirn_light_pool_state", state);
		 } },
		{ "visible prop with bounds that are not an AABB", [](Dictionary &, Node3D *p_node) { p_node->set_meta("mirn_prop_culling_bounds", Vector3()); } },
		{ "shadows on, shadow prop inside the shadow volume", [this](Dictionary &p_record, Node3D *) {
			 shadows = true;
			 description_of(p_record)[String("shadow")] = true;
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		records.clear();
		pools.clear();
		shadows = false;
		Node3D *first = add_record(Vector3());
		Node3D *refused = add_record(Vector3());
		Node3D *after = add_record(Vector3());
		// Shares storage with the array element, so the edits reach the pass. The case that puts
		// an Array in its place goes through records instead.
		Dictionary spoilt = records[1];
		c.spoil(spoilt, refused);
		// OWNED is left out because it accepts a scripted target, which the table lists as a
		// refusal. The first record is simply prepared again on the second round.
		for (Form form : { Form::PLAIN, Form::ORDERED }) {
			EXPECT_EQ(prepare(form), 1);
		}
		EXPECT_EQ(first->get_meta("mirn_actor_lighting"), Variant(true));
		// The default covers the case that removed this very entry, where get_meta() without one
		// would raise an engine error and fail TearDown().
		EXPECT_NE(refused->get_meta("mirn_actor_lighting", String("missing")), Variant(true));
		EXPECT_EQ(after->get_meta("mirn_actor_lighting"), Variant(false));
		EXPECT_TRUE(draw_ids.is_empty());
		// The script handles the record and resumes after it.
		EXPECT_EQ(prepare(Form::PLAIN, 2), 3);
		EXPECT_EQ(after->get_meta("mirn_actor_lighting"), Variant(true));
	}
}

TEST_F(MaterialsPropPreparationTest, FreedTargetIsPassedOver) {
	Node3D *gone = add_record(Vector3());
	Node3D *kept = add_record(Vector3());
	memdelete(gone);
	// A freed target is not a refusal: the pass goes on to the end. Its record keeps LOCAL, where
	// a visible prop would have had a new colour stored.
	EXPECT_EQ(prepare(), 2);
	EXPECT_EQ(kept->get_meta("mirn_prop_onscreen"), Variant(true));
	EXPECT_EQ(record(0)[String("local")], Variant(LOCAL));
}

TEST_F(MaterialsPropPreparationTest, PropsOutsideTheSceneTreeWhoseTransformIsNeededGoToTheScript) {
	Node3D *hidden = add_record(Vector3());
	hidden->hide();
	Node3D *visible = add_record(Vector3());
	Node3D *lit_hidden = add_record(Vector3(), description(light()));
	lit_hidden->hide();
	for (Node3D *node : { hidden, visible, lit_hidden }) {
		// Once removed, the nodes no longer belong to the tree, so the test has to free them
		// itself at the end.
		scene.root()->remove_child(node);
	}
	// The hidden unlit prop needs no position and gets through; the visible one needs it for
	// culling, so the pass stops at 1.
	EXPECT_EQ(prepare(), 1);
	EXPECT_EQ(hidden->get_meta("mirn_actor_lighting"), Variant(true));
	// Hidden too, but its light needs a position for the pool entry, so it stops at its own index.
	EXPECT_EQ(prepare(Form::PLAIN, 2), 2);
	EXPECT_EQ(visible->get_meta("mirn_actor_lighting"), Variant(false));
	EXPECT_EQ(lit_hidden->get_meta("mirn_actor_lighting"), Variant(false));
	EXPECT_TRUE(pools.is_empty());
	for (Node3D *node : { hidden, visible, lit_hidden }) {
		memdelete(node);
	}
}

TEST_F(MaterialsPropPreparationTest, MetadataAndRecordColour) {
	Node3D *invisible = add_record(Vector3());
	// A visible prop with these bounds would be refused; a hidden one must get through without
	// them being looked at.
	invisible->set_meta("mirn_prop_culling_bounds", String("not read"));
	invisible->hide();
	// Beyond the view plane at x = 10, so visible in the tree yet off screen.
	Node3D *offscreen = add_record(Vector3(20, 0, 0));
	Node3D *onscreen = add_record(Vector3(3, 0, 0));
	EXPECT_EQ(prepare(), 3);

	for (Node3D *node : { invisible, offscreen }) {
		EXPECT_EQ(node->get_meta("mirn_prop_onscreen"), Variant(false));
		EXPECT_EQ(node->get_meta("mirn_actor_lighting"), Variant(true));
		EXPECT_EQ(node->get_meta("mirn_local_diffuse"), Variant(LOCAL));
	}
	// Only a prop on screen gets a new colour, so these two records keep the one they came with.
	EXPECT_EQ(record(0)[String("local")], Variant(LOCAL));
	EXPECT_EQ(record(1)[String("local")], Variant(LOCAL));
	EXPECT_EQ(onscreen->get_meta("mirn_prop_onscreen"), Variant(true));
	// The metadata takes the colour the record held on entry, and only then is the new one stored:
	// LOCAL here, WHITE in the record.
	EXPECT_EQ(onscreen->get_meta("mirn_local_diffuse"), Variant(LOCAL));
	EXPECT_EQ(record(2)[String("local")], Variant(WHITE));
}

TEST_F(MaterialsPropPreparationTest, TorchColourReachesTheMetadataOnTheNextPass) {
	torchlit = true;
	add_record(Vector3(0, 5, 0)); // at the focus, higher up
	Node3D *half = add_record(Vector3(0, 0, 4));
	add_record(Vector3(8, 0, 0)); // at the radius
	add_record(Vector3(9, 0, -9)); // beyond it
	add_record(Vector3(4, 0, 0), description(Dictionary(), false, true)); // structural
	EXPECT_EQ(prepare(), 5);
	// At distance 4 of 8 the factor is 1 - (4/8)² = 0.75, alpha included, where a linear fade
	// would give 0.5. Height is ignored: a distance of 5 upwards would otherwise dim the first
	// prop. Beyond the radius the result stays at 0 instead of going negative, and the structural
	// prop stays white at the distance that dims the second.
	const Color expected[] = { WHITE, Color(0.75f, 0.75f, 0.75f, 0.75f), Color(0, 0, 0, 0), Color(0, 0, 0, 0), WHITE };
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(record(i)[String("local")], Variant(expected[i]));
	}
	EXPECT_EQ(half->get_meta("mirn_local_diffuse"), Variant(LOCAL));
	EXPECT_EQ(prepare(), 5);
	EXPECT_EQ(half->get_meta("mirn_local_diffuse"), Variant(expected[1]));

	// A prop that leaves the screen keeps its last colour, and it goes on reaching the metadata.
	half->set_global_transform(Transform3D(Basis(), Vector3(30, 0, 0)));
	// At x = 30 the prop is off screen, so no colour is computed and the 0.75 from before stays in
	// the record.
	EXPECT_EQ(prepare(), 5);
	EXPECT_EQ(record(1)[String("local")], Variant(expected[1]));
	EXPECT_EQ(half->get_meta("mirn_local_diffuse"), Variant(expected[1]));
}

TEST_F(MaterialsPropPreparationTest, ShadowRule) {
	shadows = true;
	add_record(Vector3(), description(Dictionary(), false)); // casts no shadow
	Node3D *behind = add_record(Vector3(-20, 0, 0), description(Dictionary(), true)); // outside the shadow volume
	Node3D *hidden = add_record(Vector3(), description(Dictionary(), true));
	hidden->hide();
	add_record(Vector3(), description(Dictionary(), true));
	// Stops at the last record, the only one that casts, is visible and lies inside the shadow
	// volume. The three before it each miss one of these.
	EXPECT_EQ(prepare(), 3);
	EXPECT_EQ(behind->get_meta("mirn_actor_lighting"), Variant(true));
	EXPECT_EQ(hidden->get_meta("mirn_actor_lighting"), Variant(true));

	// An empty shadow list puts nothing outside: the first visible shadow prop goes to the script.
	shadows_list = Array();
	// Now the prop at x = -20 is no longer excluded and becomes the first to stop the pass.
	EXPECT_EQ(prepare(), 1);
	shadows = false;
	EXPECT_EQ(prepare(), 4);
}

TEST_F(MaterialsPropPreparationTest, LightPoolEntriesAndDrawIds) {
	Node3D *unlit = add_record(Vector3());
	// Off screen, but a lit prop still gets a pool entry and a draw id, with visible set to false.
	Node3D *offscreen = add_record(Vector3(20, 1, 2), description(light(String("a"))));
	// The path is stored as it comes, whatever its type; the int 7 must come out as 7.
	Node3D *fresh_state = add_record(Vector3(1, 2, 3), description(light(7)));
	Node3D *kept = add_record(Vector3(4, 5, 6), description(light(String("c"))));
	Dictionary state;
	state[String("phase")] = 0.5;
	state[String("angle")] = 1;
	// Not a number on purpose: the pass copies the state values without converting them.
	state[String("scale")] = String("big");
	state[String("extra")] = true;
	fresh_state->set_meta("mirn_light_pool_state", state);
	Dictionary existing;
	existing[String("phase")] = 9.0;
	existing[String("edge_visible")] = true;
	// The pass has to overwrite this with false, whereas edge_visible has to survive.
	existing[String("character")] = true;
	const int64_t kept_id = int64_t(kept->get_instance_id());
	pools[kept_id] = existing;

	EXPECT_EQ(prepare(Form::ORDERED), 4);
	EXPECT_FALSE(pools.has(int64_t(unlit->get_instance_id())));
	Array expected_ids;
	expected_ids.append(int64_t(offscreen->get_instance_id()));
	expected_ids.append(int64_t(fresh_state->get_instance_id()));
	expected_ids.append(kept_id);
	// Ids follow the order of the records, and the unlit prop leaves no gap.
	EXPECT_EQ(draw_ids, expected_ids);

	const auto expect_written = [](const Dictionary &p_entry, const Vector3 &p_position, const Variant &p_path, bool p_visible) {
		EXPECT_EQ(p_entry[String("position")], Variant(p_position));
		EXPECT_EQ(p_entry[String("path")], p_path);
		EXPECT_EQ(p_entry[String("visible")], Variant(p_visible));
		EXPECT_EQ(p_entry[String("seen")], Variant(true));
		EXPECT_EQ(p_entry[String("unique")], Variant(false));
		EXPECT_EQ(p_entry[String("character")], Variant(false));
	};
	const Dictionary a = pool_of(offscreen);
	expect_written(a, Vector3(20, 1, 2), String("a"), false);
	EXPECT_EQ(a[String("phase")], Variant(0.0));
	EXPECT_EQ(a[String("angle")], Variant(0.0));
	EXPECT_EQ(a[String("scale")], Variant(0.0));
	// The six keys checked above plus phase, angle and scale, which start at 0.0 when the prop has
	// no state metadata.
	EXPECT_EQ(a.size(), 9);

	// A new entry is a shallow copy of the metadata state, which itself is left alone.
	const Dictionary b = pool_of(fresh_state);
	expect_written(b, Vector3(1, 2, 3), 7, true);
	EXPECT_EQ(b[String("angle")], Variant(1));
	EXPECT_EQ(b[String("scale")], Variant(String("big")));
	EXPECT_EQ(b[String("extra")], Variant(true));
	EXPECT_FALSE(b.is_same_instance(state));
	// Still its own four keys: writing position and the rest into the state would show here.
	EXPECT_EQ(state.size(), 4);

	// A present entry is the same Dictionary, updated; keys the pass does not write stay.
	const Dictionary c = pool_of(kept);
	EXPECT_TRUE(c.is_same_instance(existing));
	expect_written(c, Vector3(4, 5, 6), String("c"), true);
	// This prop has no state metadata yet, so the phase already in its entry stays.
	EXPECT_EQ(c[String("phase")], Variant(9.0));
	EXPECT_EQ(c[String("edge_visible")], Variant(true));

	// Once an entry exists, only phase, angle and scale are refreshed from the state.
	state[String("phase")] = 2.5;
	state[String("extra")] = false;
	kept->set_meta("mirn_light_pool_state", state);
	EXPECT_EQ(prepare(Form::PLAIN), 4);
	EXPECT_EQ(pool_of(fresh_state)[String("phase")], Variant(2.5));
	EXPECT_EQ(pool_of(fresh_state)[String("extra")], Variant(true));
	EXPECT_EQ(c[String("phase")], Variant(2.5));
	// The entry had no angle before; refreshing adds the key as well as updating existing ones.
	EXPECT_EQ(c[String("angle")], Variant(1));
	EXPECT_FALSE(c.has(String("extra")));
	EXPECT_EQ(draw_ids.size(), 3); // the plain form collects nothing
}

TEST_F(MaterialsPropPreparationTest, DrawIdsThatCannotHoldIdsLeaveTheLitPropToTheScript) {
	add_record(Vector3());
	add_record(Vector3(), description(light()));
	draw_ids = TypedArray<String>();
	EXPECT_EQ(prepare(Form::ORDERED), 1);
	// The id list is found unusable before the pool is touched, so no entry is left behind without
	// its id.
	EXPECT_TRUE(pools.is_empty());
	draw_ids = TypedArray<int64_t>();
	EXPECT_EQ(prepare(Form::ORDERED), 2);
	EXPECT_EQ(draw_ids.size(), 1);
}

TEST_F(MaterialsPropPreparationTest, OwnedFormReadsTheProjectionAndAcceptsScriptedProps) {
	Node3D *projected = add_record(Vector3(20, 0, 0));
	Array projection;
	// Spans x from -15 to -14 around the prop, so at x = 20 it covers 5 to 6, inside the view,
	// though the prop's origin is outside.
	projection.append(AABB(Vector3(-15, 0, 0), Vector3(1, 1, 1))); // brings it on screen
	projection.append(false);
	projection.append(true); // structural
	projection.append(light(String("p")));
	Dictionary first = record(0);
	first[StringName("projection")] = projection;
	first.erase(String("description"));
	Node3D *short_projection = add_record(Vector3(20, 0, 0));
	// A separate Array, because resizing the shared one would shorten the first record's
	// projection too.
	Array three = projection.duplicate();
	three.resize(3);
	record(1)[StringName("projection")] = three;
	Node3D *scripted = add_record(Vector3());
	attach_script(scripted);
	torchlit = true;

	EXPECT_EQ(prepare(Form::OWNED), 3);
	EXPECT_EQ(projected->get_meta("mirn_prop_onscreen"), Variant(true));
	// The prop is 20 away with a radius of 8, so without the structural flag the torch would have
	// left 0.
	EXPECT_EQ(record(0)[String("local")], Variant(WHITE)); // structural: no torch
	EXPECT_EQ(pool_of(projected)[String("path")], Variant(String("p")));
	// With three elements the projection is not used: the prop falls back to its description,
	// which has neither bounds nor a light.
	EXPECT_EQ(short_projection->get_meta("mirn_prop_onscreen"), Variant(false));
	EXPECT_FALSE(pools.has(int64_t(short_projection->get_instance_id())));
	EXPECT_EQ(scripted->get_meta("mirn_prop_onscreen"), Variant(true));
	EXPECT_EQ(draw_ids.size(), 1);

	// A projection element of the wrong type is a refusal, as a description's would be.
	projection[1] = 0;
	EXPECT_EQ(prepare(Form::OWNED), 0);
	// The other forms read the description: the first record has none.
	EXPECT_EQ(prepare(Form::ORDERED), 0);
	// Record 1 gets through on its description, and the scripted prop at 2 stops the plain form.
	EXPECT_EQ(prepare(Form::PLAIN, 1), 2);
}

TEST_F(MaterialsPropPreparationTest, FormsAgreeOnPlainRecords) {
	// Builds new props for every run, because a pass alters metadata and records and a second run
	// over the same ones would start from different values.
	const auto build = [this] {
		records.clear();
		pools.clear();
		draw_ids.clear();
		add_record(Vector3(1, 0, 0), description(light(String("a"))));
		add_record(Vector3(30, 0, 0), description(light(String("b"))));
		add_record(Vector3(2, 0, 3));
	};
	torchlit = true;
	build();
	EXPECT_EQ(prepare(Form::ORDERED), 3);
	// Copies are needed, since build() empties these same arrays in place before the second run.
	const Array ordered_records = records.duplicate(true);
	const Array ordered_ids = draw_ids.duplicate();
	const int64_t pool_count = pools.size();
	build();
	EXPECT_EQ(prepare(Form::OWNED), 3);
	ASSERT_EQ(records.size(), ordered_records.size());
	for (int64_t i = 0; i < records.size(); i++) {
		// The three colours differ: 1 - 1/64 for the first, LOCAL for the one off screen, 1 -
		// 13/64 for the last.
		EXPECT_EQ(record(i)[String("local")], Dictionary(ordered_records[i])[String("local")]);
	}
	// Only the counts are compared, because new nodes have new instance ids.
	EXPECT_EQ(draw_ids.size(), ordered_ids.size());
	EXPECT_EQ(pools.size(), pool_count);
}

} // namespace
