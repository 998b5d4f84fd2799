// Item preparation through the binding: hand-backs to the script, the on-screen memory of an entry,
// model metadata with the torch colour, the cached definition of the owned form, and the ground
// occupancy token.

#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <stand_in/script_stub.hpp>

#include <functional>
#include <limits>

using namespace godot;
using namespace materials_test;

namespace {

// The four channels differ from one another, while the colours a torch pass writes have equal
// channels. A model that still shows this value was therefore not recoloured.
const Color OLD_DIFFUSE(0.1f, 0.2f, 0.3f, 1.0f);
const Vector3 FOCUS(0, 0, 0);
// Chosen so that a model 4 away from the focus sits at exactly half the radius, which gives a
// diffuse that single precision holds exactly.
constexpr double RADIUS = 8.0;
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// The key is a Variant because tests pass a String, a StringName or a number, and the binding
// tells these apart.
Dictionary child(const Variant &p_key, const Array &p_values = Array()) {
	Dictionary child;
	child[String("key")] = p_key;
	child[String("values")] = p_values;
	return child;
}

Dictionary raw_of(const Array &p_children) {
	Dictionary raw;
	raw[String("children")] = p_children;
	return raw;
}

Dictionary description(const Variant &p_category = String("MISC"), const Array &p_children = Array()) {
	Dictionary description;
	description[String("raw")] = raw_of(p_children);
	description[String("category")] = p_category;
	return description;
}

// Copies of a Dictionary share their storage, so erasing or setting a key through the answer
// changes the description itself. The tests rely on this to spoil a description after building it.
Dictionary raw_in(const Dictionary &p_description) {
	return p_description.get(String("raw"), Variant());
}

Array one(const Variant &p_value) {
	Array array;
	array.append(p_value);
	return array;
}

Dictionary light_definition() {
	Dictionary light;
	light[String("radius")] = 3;
	return light;
}

// All three values are Variants so that a test can store a wrong type, such as 7 for the light or
// 0 for the shadow.
Dictionary cached(const Variant &p_category, const Variant &p_light, const Variant &p_shadow) {
	Dictionary definition;
	definition[String("category")] = p_category;
	definition[String("light")] = p_light;
	definition[String("shadow")] = p_shadow;
	return definition;
}

// Selects the binding method that prepare() calls. OWNED consults a definition cached on the entry
// before it looks at the item; PLAIN ignores the cache and works from the item's description.
enum class Form {
	PLAIN,
	OWNED,
};

// Each test fills entries, adjusts the pass arguments held as fields, and calls prepare(). Helpers
// and fields are public because the case lambdas reach them through a reference to this base
// class, which protected access would refuse even inside a test body.
class MaterialsItemPreparationTest : public testing::Test {
protected:
	void SetUp() override {
		stand_in::clear_engine_messages();
		// The property has to be declared before make_item() runs, since that sets "description"
		// on objects carrying this script.
		script->add_property("description");
	}
	void TearDown() override { expect_no_engine_messages(); }

public:
	// All three metadata keys must be present, or the binding hands the entry back. Their starting
	// values differ from what a pass writes (true and 70), so an untouched model can be
	// recognised.
	Node3D *add_model() {
		Node3D *model = memnew(Node3D);
		scene.root()->add_child(model);
		model->set_meta("mirn_actor_lighting", false);
		model->set_meta("mirn_render_band", 0);
		model->set_meta("mirn_local_diffuse", OLD_DIFFUSE);
		return model;
	}

	Ref<RefCounted> make_item(const Dictionary &p_description = description()) {
		Ref<RefCounted> item = memnew(RefCounted);
		// The script goes on before the property is set, because the property comes from the
		// script. It is also the script handed to the binding, and an item that lacks it is
		// refused.
		item->set_script(Ref<stand_in::ScriptStub>(script));
		item->set("description", p_description);
		return item;
	}

	// Appends an entry for a new model at p_position with a unit box; answers the entry.
	Dictionary add_entry(const Vector3 &p_position = Vector3(), const Variant &p_item = Variant(), const Basis &p_basis = Basis()) {
		// The Dictionary is shared with the array, so a key changed through the answer after this
		// call is seen by the next pass.
		Dictionary entry;
		entry[String("model")] = add_model();
		// Nil means "make a default item" here. A test that needs an entry whose item really is
		// nil has to overwrite the key afterwards.
		entry[String("item")] = p_item.get_type() == Variant::NIL ? Variant(make_item()) : p_item;
		entry[String("position")] = p_position;
		entry[String("basis")] = p_basis;
		entry[String("bounds")] = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
		entries.append(entry);
		return entry;
	}

	// Static so that case lambdas which capture nothing can call it.
	static Node3D *model_of(const Dictionary &p_entry) { return Object::cast_to<Node3D>(p_entry[String("model")].get_validated_object()); }

	// Answers the index of the first entry the binding did not handle, or the number of entries
	// when it reached the end. With three entries and a malformed second one the answer is 1, and
	// a new call with p_start 2 then answers 3.
	int64_t prepare(Form p_form = Form::PLAIN, int64_t p_start = 0) {
		if (p_form == Form::OWNED) {
			return binding->prepare_owned_projection_items(entries, planes, shadows, torchlit, focus, radius, p_start, script);
		}
		return binding->prepare_projection_items(entries, planes, shadows, torchlit, focus, radius, p_start, script);
	}

	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Ref<stand_in::ScriptStub> script = memnew(stand_in::ScriptStub);
	Array entries;
	// The normal points out of the view: a box is off screen when even its nearest corner lies
	// beyond x = 10.
	Array planes = one(Plane(Vector3(1, 0, 0), 10)); // x at most 10
	bool shadows = false;
	bool torchlit = false;
	Vector3 focus = FOCUS;
	double radius = RADIUS;
};

TEST_F(MaterialsItemPreparationTest, ArgumentsAreCheckedBeforeAnyEntry) {
	const Dictionary first = add_entry();
	add_entry();
	struct Case {
		const char *name;
		int64_t start;
		std::function<void(MaterialsItemPreparationTest &)> set;
		int64_t result;
	};
	// Two kinds of refusal differ in their answer. A start outside 0 to 2 answers the entry count,
	// so nothing is left to do, while a bad radius or focus answers the start itself, as with
	// radius 0 and start 1, so the script takes over from there.
	const Case cases[] = {
		{ "start before the entries", -1, nullptr, 2 },
		{ "start past the entries", 3, nullptr, 2 },
		{ "radius 0", 1, [](auto &p_test) { p_test.radius = 0.0; }, 1 },
		{ "radius not a number", 0, [](auto &p_test) { p_test.radius = std::numeric_limits<double>::quiet_NaN(); }, 0 },
		{ "radius infinite", 0, [](auto &p_test) { p_test.radius = std::numeric_limits<double>::infinity(); }, 0 },
		{ "focus not finite", 0, [](auto &p_test) { p_test.focus = Vector3(0, NAN_F, 0); }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The cases share one fixture, so the arguments spoiled by the previous case are restored
		// first.
		radius = RADIUS;
		focus = FOCUS;
		if (c.set) {
			c.set(*this);
		}
		EXPECT_EQ(prepare(Form::PLAIN, c.start), c.result);
		EXPECT_EQ(prepare(Form::OWNED, c.start), c.result);
		// Holds after every case because a refused argument stops the call before the first entry
		// is written.
		EXPECT_FALSE(first.has(String("source_onscreen")));
	}
}

// Each case puts one spoiled entry between two good ones. The pass must handle the first, stop at
// index 1 without touching that model, and leave the third for a later call.
TEST_F(MaterialsItemPreparationTest, EachHandBackStopsAtItsEntryAndWritesNothingThere) {
	using Spoil = std::function<void(MaterialsItemPreparationTest &, Dictionary &)>;
	// Builds a Spoil that swaps in an item with the given description. The description is captured
	// by value because the Spoil is run long after this call has returned.
	const auto describe = [](const Dictionary &p_description) -> Spoil {
		return [p_description](MaterialsItemPreparationTest &p_test, Dictionary &p_entry) { p_entry[String("item")] = p_test.make_item(p_description); };
	};
	Dictionary no_raw = description();
	no_raw.erase(String("raw"));
	struct Case {
		const char *name;
		Spoil spoil;
	};
	const Case cases[] = {
		{ "not a Dictionary", [](auto &p_test, Dictionary &) { p_test.entries[1] = 5; } },
		{ "no model key", [](auto &, Dictionary &p_entry) { p_entry.erase(String("model")); } },
		{ "no item key", [](auto &, Dictionary &p_entry) { p_entry.erase(String("item")); } },
		{ "model an int", [](auto &, Dictionary &p_entry) { p_entry[String("model")] = 5; } },
		{ "model not a Node3D", [](auto &, Dictionary &p_entry) { p_entry[String("model")] = Ref<RefCounted>(memnew(RefCounted)); } },
		{ "model scripted", [](auto &, Dictionary &p_entry) { attach_script(model_of(p_entry)); } },
		{ "model without actor lighting", [](auto &, Dictionary &p_entry) { model_of(p_entry)->remove_meta("mirn_actor_lighting"); } },
		{ "model without render band", [](auto &, Dictionary &p_entry) { model_of(p_entry)->remove_meta("mirn_render_band"); } },
		{ "model without local diffuse", [](auto &, Dictionary &p_entry) { model_of(p_entry)->remove_meta("mirn_local_diffuse"); } },
		{ "source_onscreen an int", [](auto &, Dictionary &p_entry) { p_entry[String("source_onscreen")] = 1; } },
		{ "item an int", [](auto &, Dictionary &p_entry) { p_entry[String("item")] = 1; } },
		{ "item without the script", [](auto &, Dictionary &p_entry) { p_entry[String("item")] = Ref<RefCounted>(memnew(RefCounted)); } },
		{ "item freed", [](auto &, Dictionary &p_entry) {
			 // Deleting the node leaves the entry with a Variant that still has object type but no
			 // live object. Unlike a freed model, which is skipped, a freed item hands the entry
			 // back.
			 Node *gone = memnew(Node);
			 p_entry[String("item")] = gone;
			 memdelete(gone);
		 } },
		{ "shadows on, on screen last pass", [](auto &p_test, Dictionary &p_entry) {
			 // Both parts are needed: shadows alone do not refuse an entry, as the third entry of
			 // this case shows when it is prepared with shadows still on.
			 p_test.shadows = true;
			 p_entry[String("source_onscreen")] = true;
		 } },
		{ "description not a Dictionary", [](auto &p_test, Dictionary &p_entry) {
			 const Ref<RefCounted> item = p_test.make_item();
			 item->set("description", 5);
			 p_entry[String("item")] = item;
		 } },
		{ "raw missing", describe(no_raw) },
		{ "category a StringName", describe(description(StringName("MISC"))) },
		{ "container without interactive", describe(description(String("CONTAINER"))) },
		{ "event with open an int", [describe](auto &p_test, Dictionary &p_entry) {
			 // The type of "open" matters for an EVENT, where the flag decides whether the
			 // children are examined. An int is refused here although the cached path accepts one
			 // for its truth.
			 describe(description(String("EVENT")))(p_test, p_entry);
			 p_entry[String("open")] = 1;
		 } },
		{ "children not an Array", [](auto &p_test, Dictionary &p_entry) {
			 Dictionary d = description();
			 raw_in(d)[String("children")] = Dictionary();
			 p_entry[String("item")] = p_test.make_item(d);
		 } },
		{ "a child that is not a Dictionary", describe(description(String("MISC"), one(String("LIGHT")))) },
		{ "a child key that is a number", describe(description(String("MISC"), one(child(3)))) },
		{ "a LIGHT child", describe(description(String("MISC"), one(child(String("LIGHT"))))) },
		{ "interactive container with a LIGHT child", [describe](auto &p_test, Dictionary &p_entry) {
			 // Being interactive removes the exemption a container otherwise has, so its LIGHT
			 // child counts and the entry is refused.
			 describe(description(String("CONTAINER"), one(child(String("LIGHT")))))(p_test, p_entry);
			 p_entry[String("interactive")] = true;
		 } },
		{ "position missing", [](auto &, Dictionary &p_entry) { p_entry.erase(String("position")); } },
		{ "basis a Transform3D", [](auto &, Dictionary &p_entry) { p_entry[String("basis")] = Transform3D(); } },
		{ "bounds a Vector3", [](auto &, Dictionary &p_entry) { p_entry[String("bounds")] = Vector3(); } },
		{ "position not finite", [](auto &, Dictionary &p_entry) { p_entry[String("position")] = Vector3(NAN_F, 0, 0); } },
		{ "basis not finite", [](auto &, Dictionary &p_entry) { p_entry[String("basis")] = Basis(INFINITY, 0, 0, 0, 1, 0, 0, 0, 1); } },
		{ "a non-Plane reached in planes", [](auto &p_test, Dictionary &) { p_test.planes.append(String("plane")); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Cases may turn shadows on or append to planes, so these are rebuilt along with the
		// entries.
		entries.clear();
		shadows = false;
		planes = one(Plane(Vector3(1, 0, 0), 10));
		// Its box runs from x = 17 to 23, so the first plane already puts it outside. That is why
		// this entry passes even in the case with a non-Plane second in the list: the test never
		// gets that far.
		const Dictionary first = add_entry(Vector3(20, 0, 0)); // off screen
		Dictionary refused = add_entry();
		// Fetched before the spoiling, since a case may erase or replace the "model" key.
		Node3D *refused_model = model_of(refused);
		c.spoil(*this, refused);
		const Dictionary after = add_entry();
		// The second form starts again from entry 0 and must stop at the same place, because no
		// entry here carries a cached definition.
		for (Form form : { Form::PLAIN, Form::OWNED }) {
			EXPECT_EQ(prepare(form), 1);
		}
		// The off-screen first entry was handled before the pass stopped.
		EXPECT_EQ(first[String("source_onscreen")], Variant(false));
		// The default argument stands in for metadata that the case itself removed, so those cases
		// pass this check as well.
		EXPECT_EQ(refused_model->get_meta("mirn_actor_lighting", false), Variant(false));
		EXPECT_EQ(refused_model->get_meta("mirn_render_band", 0), Variant(0));
		EXPECT_FALSE(after.has(String("source_onscreen")));
		// The bad plane list is left out because it spoils the pass, not one entry: the third
		// entry is inside the first plane and would be refused at the second element too.
		if (planes.size() == 1) {
			// Resuming one past the refused entry shows that the stop left nothing behind which
			// blocks later entries.
			EXPECT_EQ(prepare(Form::PLAIN, 2), 3);
			EXPECT_EQ(after[String("source_onscreen")], Variant(true));
		}
	}
}

// A nil or freed model counts as handled: the pass moves on, the answer includes the entry, and
// nothing is written to it. A model of a wrong type, such as an int, is refused instead.
TEST_F(MaterialsItemPreparationTest, EntriesWithoutAModelAreSkipped) {
	Dictionary no_model;
	no_model[String("model")] = Variant();
	no_model[String("item")] = 5; // malformed, but never read
	entries.append(no_model);
	Dictionary freed_model = add_entry();
	// The entry keeps its "model" key, which now refers to a deleted object.
	memdelete(model_of(freed_model));
	const Dictionary kept = add_entry();
	EXPECT_EQ(prepare(), 3);
	// Still only "model" and "item", so no "source_onscreen" was added.
	EXPECT_EQ(no_model.size(), 2);
	EXPECT_FALSE(freed_model.has(String("source_onscreen")));
	EXPECT_EQ(kept[String("source_onscreen")], Variant(true));
}

// The diffuse is computed from the "source_onscreen" value that the previous pass stored, not from
// the one being computed. A model therefore gets its torch colour one pass after it is first found
// on screen.
TEST_F(MaterialsItemPreparationTest, TheOnScreenAnswerLightsTheModelOnTheNextPass) {
	torchlit = true;
	// Five units straight above the focus, yet it ends up fully lit: height does not count towards
	// the distance.
	const Dictionary at_focus = add_entry(Vector3(0, 5, 0));
	const Dictionary half = add_entry(Vector3(4, 0, 0));
	const Dictionary at_radius = add_entry(Vector3(0, 0, -8));
	// The box starts at x = 11, past the plane at 10, so the entry is remembered as off screen.
	const Dictionary beyond = add_entry(Vector3(14, 0, 9)); // off screen too
	EXPECT_EQ(prepare(), 4);
	for (const Dictionary &entry : { at_focus, half, at_radius, beyond }) {
		EXPECT_EQ(model_of(entry)->get_meta("mirn_actor_lighting"), Variant(true));
		EXPECT_EQ(model_of(entry)->get_meta("mirn_render_band"), Variant(int64_t(70)));
		// No entry had a remembered answer yet, so lighting flag and band are written while the
		// diffuse keeps its old value.
		EXPECT_EQ(model_of(entry)->get_meta("mirn_local_diffuse"), Variant(OLD_DIFFUSE));
	}
	EXPECT_EQ(at_focus[String("source_onscreen")], Variant(true));
	EXPECT_EQ(beyond[String("source_onscreen")], Variant(false));

	EXPECT_EQ(prepare(), 4);
	EXPECT_EQ(model_of(at_focus)->get_meta("mirn_local_diffuse"), Variant(Color(1, 1, 1, 1)));
	// The fade is one minus the square of distance over radius: 4 / 8 is 0.5, and 1 - 0.25 gives
	// 0.75. It is applied to alpha as well, and reaches 0 exactly at the radius.
	EXPECT_EQ(model_of(half)->get_meta("mirn_local_diffuse"), Variant(Color(0.75f, 0.75f, 0.75f, 0.75f)));
	EXPECT_EQ(model_of(at_radius)->get_meta("mirn_local_diffuse"), Variant(Color(0, 0, 0, 0)));
	// Off screen on the first pass, so the second leaves the old colour in place instead of
	// writing 0.
	EXPECT_EQ(model_of(beyond)->get_meta("mirn_local_diffuse"), Variant(OLD_DIFFUSE));

	// Without the torch an on-screen model is written white whatever its distance.
	torchlit = false;
	EXPECT_EQ(prepare(), 4);
	EXPECT_EQ(model_of(half)->get_meta("mirn_local_diffuse"), Variant(Color(1, 1, 1, 1)));
}

// A LIGHT child refuses an item unless the item is exempt, as a container that is not interactive
// or an open event is. The six entries that must pass come first and a closed event with a LIGHT
// child comes last, so the answer 6 proves both sides at once.
TEST_F(MaterialsItemPreparationTest, ExemptItemsAndLightKeys) {
	// Flags are set on the returned entry after it was appended, which works because the array
	// shares the same Dictionary.
	const auto with_item = [this](const Dictionary &p_description) {
		Dictionary entry = add_entry(Vector3(), make_item(p_description));
		return entry;
	};
	const Array lit = one(child(String("LIGHT")));
	Dictionary closed_container = with_item(description(String("CONTAINER"), lit));
	closed_container[String("interactive")] = false;
	Dictionary open_event = with_item(description(String("EVENT"), lit));
	open_event[String("open")] = true;
	// An exempt item's children are not examined, malformed or not.
	Dictionary malformed_children = description(String("EVENT"));
	raw_in(malformed_children)[String("children")] = 4;
	Dictionary open_malformed = with_item(malformed_children);
	open_malformed[String("open")] = true;
	// Only a String key is recognised as LIGHT. The same text as a StringName is neither a light
	// nor an error.
	with_item(description(String("MISC"), one(child(StringName("LIGHT")))));
	with_item(description(String("MISC"), one(child(String("COLLISION_MASK_RADIUS")))));
	Dictionary no_children = description();
	// Missing children are read as none, whereas children of a wrong type are refused.
	raw_in(no_children).erase(String("children"));
	with_item(no_children);
	Dictionary closed_event = with_item(description(String("EVENT"), lit));
	closed_event[String("open")] = false;
	EXPECT_EQ(prepare(), 6);
}

TEST_F(MaterialsItemPreparationTest, PlaneListIsReadAsBoxesReachIt) {
	// The item box is the transformed bounds grown by 2: bounds reaching from 11.5 to 13.5 are
	// still on screen, from 12.5 on they are not.
	const Dictionary near = add_entry(Vector3(12.5f, 0, 0));
	// Its box begins at 13.5 - 1 - 2 = 10.5, half a unit outside. The next entry, at 13, begins
	// exactly at 10, and touching counts as on screen.
	const Dictionary far = add_entry(Vector3(13.5f, 0, 0));
	const Dictionary touching = add_entry(Vector3(13, 0, 0));
	// A rotated, scaled item: a quarter turn about y with the bounds stretched 3 times along z.
	const Dictionary turned = add_entry(Vector3(15, 0, 0), Variant(), Basis(0, 0, 3, 0, 1, 0, -1, 0, 0));
	EXPECT_EQ(prepare(), 4);
	EXPECT_EQ(near[String("source_onscreen")], Variant(true));
	EXPECT_EQ(far[String("source_onscreen")], Variant(false));
	EXPECT_EQ(touching[String("source_onscreen")], Variant(true));
	EXPECT_EQ(turned[String("source_onscreen")], Variant(true));

	// A plane that puts the box outside stops the test before a later element is read.
	planes.append(Vector3());
	// The first entry passes the real plane, so the Vector3 behind it is reached and the entry is
	// refused.
	EXPECT_EQ(prepare(), 0);
	// Starting at 1, the far entry is settled by the first plane and handled; the touching one at
	// index 2 goes on to the Vector3 and stops the pass.
	EXPECT_EQ(prepare(Form::PLAIN, 1), 2);
	// With no planes nothing can put a box outside, so even the far entry turns from false to
	// true.
	planes = Array();
	EXPECT_EQ(prepare(), 4);
	EXPECT_EQ(far[String("source_onscreen")], Variant(true));
}

// With shadows on, an entry that was on screen is refused if its item may cast one. The owned form
// asks the cached "shadow" value; the plain form has no such answer and refuses the item outright.
// A nil item passes in both.
TEST_F(MaterialsItemPreparationTest, ShadowRuleInBothPaths) {
	shadows = true;
	Dictionary nil_item = add_entry();
	nil_item[String("item")] = Variant();
	nil_item[String("source_onscreen")] = true;
	Dictionary cached_no_shadow = add_entry(Vector3(), 5); // the item is not examined
	cached_no_shadow[StringName("ostrel_projection_definition")] = cached(String("MISC"), Dictionary(), 0);
	cached_no_shadow[String("source_onscreen")] = true;
	Dictionary cached_shadow = add_entry();
	// The cached value is taken for its truth: the text refuses the entry, while the 0 above lets
	// its entry pass.
	cached_shadow[StringName("ostrel_projection_definition")] = cached(String("MISC"), Dictionary(), String("yes"));
	cached_shadow[String("source_onscreen")] = true;
	EXPECT_EQ(prepare(Form::OWNED), 2);
	EXPECT_EQ(prepare(Form::PLAIN), 1); // the int item
	// The plain form checks the description of the item, and refuses any that was on screen.
	cached_no_shadow[String("item")] = make_item();
	EXPECT_EQ(prepare(Form::PLAIN), 1);
	shadows = false;
	EXPECT_EQ(prepare(Form::PLAIN), 3);
	EXPECT_EQ(prepare(Form::OWNED), 3);
}

// The owned form decides from "category" and "light" alone when a filled definition is cached.
// Flags and category are read more loosely than on the description path: 1 and "yes" count as
// true, and a StringName category is accepted.
TEST_F(MaterialsItemPreparationTest, CachedDefinition) {
	const StringName cache_key("ostrel_projection_definition");
	struct Case {
		const char *name;
		Dictionary definition;
		std::function<void(Dictionary &)> entry_flags;
		bool prepared;
	};
	Dictionary without_category = cached(String("MISC"), Dictionary(), false);
	without_category.erase(String("category"));
	Dictionary without_light = cached(String("MISC"), Dictionary(), false);
	without_light.erase(String("light"));
	Dictionary without_shadow = cached(String("MISC"), Dictionary(), false);
	without_shadow.erase(String("shadow"));
	// An absent flag counts as false, with opposite results: a container is then exempt and its
	// light ignored, while an event is closed and its light refuses it.
	const Case cases[] = {
		{ "no light", cached(String("MISC"), Dictionary(), true), nullptr, true },
		{ "a light", cached(String("MISC"), light_definition(), false), nullptr, false },
		{ "a light that is not a Dictionary", cached(String("MISC"), 7, false), nullptr, true },
		{ "a container, interactive absent", cached(String("CONTAINER"), light_definition(), false), nullptr, true },
		{ "a container, interactive 1", cached(String("CONTAINER"), light_definition(), false), [](Dictionary &p_entry) { p_entry[String("interactive")] = 1; }, false },
		{ "an event, open absent", cached(String("EVENT"), light_definition(), false), nullptr, false },
		{ "an event, open a text", cached(String("EVENT"), light_definition(), false), [](Dictionary &p_entry) { p_entry[String("open")] = String("yes"); }, true },
		{ "category as a StringName", cached(StringName("CONTAINER"), light_definition(), false), nullptr, true },
		{ "no category", without_category, nullptr, false },
		{ "no light key", without_light, nullptr, false },
		{ "no shadow key, not consulted", without_shadow, nullptr, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		entries.clear();
		// The int item makes the two paths distinguishable: if the cache were ignored, the owned
		// form would stop at 0 in every case.
		Dictionary entry = add_entry(Vector3(), Variant(7)); // an item the description path refuses
		entry[cache_key] = c.definition;
		if (c.entry_flags) {
			c.entry_flags(entry);
		}
		EXPECT_EQ(prepare(Form::OWNED), c.prepared ? 1 : 0);
		EXPECT_EQ(prepare(Form::PLAIN), 0);
	}

	// An empty cached definition, or one that is not a Dictionary, means the description path.
	entries.clear();
	// Writing to the temporary answer still reaches the stored entry, because both share one
	// Dictionary.
	add_entry()[cache_key] = Dictionary();
	add_entry()[cache_key] = 5;
	EXPECT_EQ(prepare(Form::OWNED), 2);
	// This item cannot pass the description path, so stopping at 2 shows that an empty definition
	// really falls back to it.
	add_entry(Vector3(), Variant(7))[cache_key] = Dictionary();
	EXPECT_EQ(prepare(Form::OWNED), 2);
}

// Three outcomes are kept apart: the token text, an empty String when there is no token to find,
// and nil when something on the way to it cannot be read.
TEST(MaterialsGroundOccupancyTokenTest, ReadsTheFirstCollisionMaskRadius) {
	const Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	stand_in::clear_engine_messages();
	Array both = one(child(String("COLLISION_MASK_RADIUS"), one(String("small"))));
	both.append(child(String("COLLISION_MASK_RADIUS"), one(String("large"))));
	// The search goes in order and stops at a number used as key, so the valid child behind it is
	// never reached and the answer is nil.
	Array numeric_first = one(child(4));
	numeric_first.append(child(String("COLLISION_MASK_RADIUS"), one(String("small"))));
	Array other_first = one(child(String("LIGHT"), one(1)));
	other_first.append(child(String("COLLISION_MASK_RADIUS"), one(String("medium"))));
	// The reverse order: the token is found first, so the malformed element after it does no harm.
	Array malformed_after = one(child(String("COLLISION_MASK_RADIUS"), one(String("small"))));
	malformed_after.append(3);
	Dictionary not_an_array;
	not_an_array[String("children")] = Dictionary();
	Dictionary values_missing = child(String("COLLISION_MASK_RADIUS"));
	values_missing.erase(String("values"));
	struct Case {
		const char *name;
		Dictionary raw;
		Variant token;
	};
	const Case cases[] = {
		{ "the only child", raw_of(one(child(String("COLLISION_MASK_RADIUS"), one(String("small"))))), String("small") },
		{ "the first of two", raw_of(both), String("small") },
		{ "after another child", raw_of(other_first), String("medium") },
		{ "empty values", raw_of(one(child(String("COLLISION_MASK_RADIUS")))), String() },
		{ "a first value that is not text", raw_of(one(child(String("COLLISION_MASK_RADIUS"), one(StringName("small"))))), Variant() },
		{ "values missing", raw_of(one(values_missing)), Variant() },
		{ "children after the token are not read", raw_of(malformed_after), String("small") },
		{ "an empty definition", Dictionary(), String() },
		{ "no such child", raw_of(one(child(String("LIGHT")))), String() },
		{ "a numeric key first", raw_of(numeric_first), Variant() },
		{ "a StringName key", raw_of(one(child(StringName("COLLISION_MASK_RADIUS"), one(String("small"))))), Variant() },
		{ "a child that is not a Dictionary", raw_of(one(String("COLLISION_MASK_RADIUS"))), Variant() },
		{ "children not an Array", not_an_array, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(binding->ground_occupancy_token(c.raw), c.token);
	}
	// This test has no fixture to check for engine messages afterwards, so it does so itself.
	expect_no_engine_messages();
}

} // namespace
