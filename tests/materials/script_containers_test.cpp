// The projection and particle passes over read-only and typed containers of the script: what the
// engine would lose or refuse with an error is left to the script, and nothing is printed.

#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/random_number_generator.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/typed_array.hpp>

using namespace godot;
using namespace materials_test;

namespace {

// A Dictionary whose keys must be ints, as a script's Dictionary[int, Variant].
Dictionary int_keyed() {
	Dictionary dictionary;
	// The types are set while the Dictionary is empty, as Godot refuses to type one that has
	// entries. NIL as the value type accepts a value of any type.
	dictionary.set_typed(Variant::INT, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	return dictionary;
}

// The parameter is a handle to the caller's own storage, so the caller's Dictionary becomes
// read-only too. Tests that still need a writable one pass a duplicate.
Dictionary read_only(Dictionary p_dictionary) {
	p_dictionary.make_read_only();
	return p_dictionary;
}

// Each test offers a pass a container it cannot use, expects a refusal (0 or nil), then swaps in a
// usable one and expects the pass to take it. The refusals come first and must leave the other
// inputs as they were, since the later calls reuse them.
class MaterialsScriptContainersTest : public testing::Test {
protected:
	void SetUp() override { stand_in::clear_engine_messages(); }
	// Runs after each test, so a pass that tries a write and lets the engine reject it fails here
	// even when its answer is right. The container has to be checked before it is touched.
	void TearDown() override { expect_no_engine_messages(); }

	Node3D *add_node() {
		Node3D *node = memnew(Node3D);
		scene.root()->add_child(node);
		node->set_meta("mirn_prop_onscreen", false);
		node->set_meta("mirn_actor_lighting", false);
		node->set_meta("mirn_local_diffuse", Color());
		node->set_meta("mirn_render_band", 0);
		return node;
	}

	// A lit prop has a "path" in its light; an unlit one has an empty light Dictionary. The node
	// is held through a WeakRef, so the record does not keep it alive.
	Dictionary prop_record(bool p_lit) {
		Ref<WeakRef> weak = memnew(WeakRef);
		weak->set_obj(add_node());
		Dictionary light;
		if (p_lit) {
			light[String("path")] = String("torch");
		}
		Dictionary description;
		description[String("light")] = light;
		description[String("shadow")] = false;
		Dictionary record;
		record[String("node")] = weak;
		record[String("local")] = Color(1, 1, 1, 1);
		record[String("description")] = description;
		return record;
	}

	// With one record in the list, 0 means the pass left it to the script and 1 that it was taken.
	int64_t prepare_props(const Array &p_records, const Dictionary &p_pools, const Array &p_draw_ids) {
		return binding->prepare_projection_props_ordered(p_records, p_pools, Array(), Array(), false, false, Vector3(), 8.0, 0, p_draw_ids);
	}

public:
	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
};

TEST_F(MaterialsScriptContainersTest, PropRecordsPoolsAndDrawIds) {
	// A read-only record on screen would lose its colour; one off screen takes no write.
	Array records;
	records.append(read_only(prop_record(false)));
	EXPECT_EQ(prepare_props(records, Dictionary(), Array()), 0);
	// A record keyed by ints cannot be looked up with the record's names.
	records[0] = int_keyed();
	EXPECT_EQ(prepare_props(records, Dictionary(), Array()), 0);

	// The pools and draw ids take what a lit prop needs, or the prop goes to the script.
	records[0] = prop_record(true);
	Dictionary text_keyed_pools;
	// Pools are keyed by the node's instance id, an int, which a Dictionary with String keys
	// cannot accept.
	text_keyed_pools.set_typed(Variant::STRING, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	Array read_only_ids;
	read_only_ids.make_read_only();
	EXPECT_EQ(prepare_props(records, read_only(Dictionary()), Array()), 0);
	EXPECT_EQ(prepare_props(records, text_keyed_pools, Array()), 0);
	EXPECT_EQ(prepare_props(records, Dictionary(), read_only_ids), 0);
	// A double cannot hold every 64-bit id exactly, so an Array of them is no place for instance
	// ids.
	EXPECT_EQ(prepare_props(records, Dictionary(), TypedArray<double>()), 0);

	// A present pool entry must take the pass's writes.
	Dictionary pools;
	// Follows the record's WeakRef to the node, whose instance id is the key under which the pass
	// looks for a pool entry.
	const int64_t id = int64_t(Object::cast_to<WeakRef>(Dictionary(records[0])[String("node")].get_validated_object())->get_ref().get_validated_object()->get_instance_id());
	pools[id] = read_only(Dictionary());
	EXPECT_EQ(prepare_props(records, pools, Array()), 0);
	pools[id] = Dictionary();
	Array draw_ids = TypedArray<int64_t>();
	EXPECT_EQ(prepare_props(records, pools, draw_ids), 1);
	EXPECT_EQ(draw_ids.size(), 1);
	// The pass marks the entry that was already in the pools, in place. This is the write that the
	// read-only entry above could not take.
	EXPECT_EQ(Dictionary(pools[id])[String("seen")], Variant(true));
}

TEST_F(MaterialsScriptContainersTest, ItemEntriesAndTheToken) {
	Dictionary entry;
	entry[String("model")] = add_node();
	entry[String("item")] = Variant();
	entry[String("position")] = Vector3();
	entry[String("basis")] = Basis();
	entry[String("bounds")] = AABB();
	Array entries;
	// The duplicate is what becomes read-only; entry itself stays writable for the accepted call
	// below.
	entries.append(read_only(entry.duplicate()));
	// Captures by reference, so each call sees whatever entries[0] holds at that moment.
	const auto prepare = [&] { return binding->prepare_projection_items(entries, Array(), false, false, Vector3(), 8.0, 0, Variant()); };
	EXPECT_EQ(prepare(), 0);
	entries[0] = int_keyed();
	EXPECT_EQ(prepare(), 0);
	entries[0] = entry;
	EXPECT_EQ(prepare(), 1);
	EXPECT_EQ(entry[String("source_onscreen")], Variant(true));

	EXPECT_EQ(binding->ground_occupancy_token(int_keyed()), Variant());
	Dictionary child = int_keyed();
	Array children;
	children.append(child);
	Dictionary raw;
	raw[String("children")] = children;
	// The outer Dictionary is an ordinary one. A single child that cannot be looked up by name is
	// enough to make the whole token nil.
	EXPECT_EQ(binding->ground_occupancy_token(raw), Variant());
}

TEST_F(MaterialsScriptContainersTest, LightStates) {
	Dictionary state;
	state[String("visible")] = true;
	Array states;
	states.append(read_only(state.duplicate()));
	EXPECT_EQ(binding->prepare_projection_light_edges(states, Array(), 0.0, 0.0, 0), 0);
	states[0] = state;
	EXPECT_EQ(binding->prepare_projection_light_edges(states, Array(), 0.0, 0.0, 0), 1);
	// The result is written into the state Dictionary itself, which is why a read-only state has
	// to be refused.
	EXPECT_EQ(state[String("edge_visible")], Variant(true));
}

TEST_F(MaterialsScriptContainersTest, ParticleDefinitionAndEmitterModels) {
	const Ref<RandomNumberGenerator> random = memnew(RandomNumberGenerator);
	const uint64_t state = random->get_state();
	EXPECT_EQ(binding->prepare_particle_birth(int_keyed(), random.ptr(), Transform3D(), 1.0, Vector3(), false), Variant());
	// The refusal must come before the first random draw. Otherwise a script that takes over would
	// start from a different state and produce another particle.
	EXPECT_EQ(random->get_state(), state);

	Array nodes;
	nodes.append(add_node());
	PackedInt32Array ends;
	ends.append(1);
	PackedInt32Array flags;
	flags.append(0x20 | 0x04);
	// The duplicate is a separate Array holding the same node object, so the metadata shares no
	// storage with the list being scanned.
	Object::cast_to<Node3D>(nodes[0].get_validated_object())->set_meta("mirn_points", Array(nodes.duplicate()));
	Array tags;
	tags.append(Array());
	Array models;
	models.make_read_only();
	EXPECT_EQ(binding->scan_particle_emitters(nodes, ends, flags, tags, models, 0, Array(), true), 0);
	Array writable;
	// The inputs are the same as in the refused call; just the models Array differs, and it gains
	// one model.
	EXPECT_EQ(binding->scan_particle_emitters(nodes, ends, flags, tags, writable, 0, Array(), true), 1);
	EXPECT_EQ(writable.size(), 1);
}

TEST_F(MaterialsScriptContainersTest, GlowItemsThatCannotBeMarkedRefuseTheCall) {
	Dictionary definition;
	definition[String("SIZE")] = 1;
	definition[String("FRAMES")] = 1;
	definition[String("FADE_SPEED")] = 0;
	Ref<WeakRef> weak = memnew(WeakRef);
	weak->set_obj(add_node());
	Dictionary item;
	item[String("binding")] = weak;
	// The frustum below starts at -10 with size 20 and so ends at 10 on each axis, which leaves x
	// = 1000 far outside. An item out there is still written to: its opacity goes from 255 to -1.
	item[String("position")] = Vector3(1000, 0, 0);
	item[String("scale")] = 1;
	item[String("rotation")] = 0;
	item[String("frame")] = 0;
	item[String("opacity")] = 255;
	Array items;
	items.append(read_only(item.duplicate()));
	const AABB frustum(Vector3(-10, -10, -10), Vector3(20, 20, 20));
	EXPECT_EQ(binding->build_glow_geometry(items, definition, frustum, Basis(), false), Variant());
	// The definition is checked even when there are no items to build.
	EXPECT_EQ(binding->build_glow_geometry(Array(), int_keyed(), frustum, Basis(), false), Variant());
	items[0] = item;
	EXPECT_EQ(binding->build_glow_geometry(items, definition, frustum, Basis(), false).get_type(), Variant::ARRAY);
	EXPECT_EQ(item[String("opacity")], Variant(int64_t(-1)));
}

} // namespace
