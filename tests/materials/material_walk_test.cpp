// The resumable material walk over a flattened node tree.

#include "material_binding.hpp"
#include "material_walk.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/packed_color_array.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/packed_int64_array.hpp>
#include <stand_in/engine_calls.hpp>
#include <stand_in/scene.hpp>

#include <functional>

using namespace godot;
using namespace materials_test;
using ostrel::OstrelMaterialBinding;
using ostrel::OstrelMaterialWalk;

namespace {

// Drives a resumable walk that binds materials to the mesh nodes of a flattened tree, and checks
// where it stops, what it binds and which context it passes down. PlanBuilder records nodes in
// pre-order while hanging them in a scene tree, and its plan() yields the parallel arrays that
// begin_walk takes. The fixture supplies the binding, the dictionary of bound entries and the
// default context. A test begins a walk and then calls advance repeatedly: a non-negative result
// is the index of a node the binding refused, and a negative one is DONE or MALFORMED. After each
// call, pending, current, contexts and the recorded parameter writes show how far the walk got.
constexpr int64_t DONE = -1;
// Unlike a refusal, this result leaves pending on the offending node, so the next advance examines
// the same node again.
constexpr int64_t MALFORMED = -2;

// Bits of a node's material_flags entry. A bit tells the walk to read the matching metadata;
// metadata on a node without its bit is ignored, as the "auxiliary unflagged" case shows. The
// eight bits fill the low byte, so 0x100 is the first one without meaning.
enum : int32_t {
	AUXILIARY = 1,
	CHARACTER_ONSCREEN = 2,
	RENDER_BAND = 4,
	SFX_PASS = 8,
	ACTOR_LIGHTING = 16,
	LOCAL_DIFFUSE = 32,
	DIFFUSE_SCALE = 64,
	PROP_ONSCREEN = 128,
};

// All four channels are exact in binary, so halving or doubling them compares exactly. The alpha
// is not 1, so a scale that missed the alpha channel would show.
const Color DEFAULT_LOCAL(0.25f, 0.5f, 0.75f, 0.5f);
// Not the band a stored context starts with, so that a root that missed the walk's default shows.
constexpr int64_t DEFAULT_BAND = 3;

// A plan built node by node in pre-order; each node names its parent's index, and the nodes are
// also put into a scene tree with that shape.
class PlanBuilder {
public:
	// p_scene_root must outlive the builder, which keeps only the pointer and hangs the root nodes
	// directly below it.
	explicit PlanBuilder(Node *p_scene_root) :
			scene_root(p_scene_root) {}

	// Appends one node to the three parallel lists and returns its index, which later calls use as
	// p_parent. Callers must finish a subtree before adding its next sibling, because ends() stops
	// at the first node that is not a descendant. The scene tree takes ownership of the node.
	int add(Node *p_node, int p_parent = -1, int32_t p_flags = 0) {
		(p_parent < 0 ? scene_root : Object::cast_to<Node>(nodes[p_parent].get_validated_object()))->add_child(p_node);
		nodes.append(p_node);
		parents.push_back(p_parent);
		flags.push_back(p_flags);
		return static_cast<int>(parents.size()) - 1;
	}

	// The nodes Array is shared with the returned Dictionary rather than copied, so later changes
	// to the builder's nodes reach a walk begun from it. The packed arrays are built afresh on
	// each call.
	Dictionary plan() const {
		Dictionary plan;
		plan[String("nodes")] = nodes;
		plan[String("ends")] = ends();
		plan[String("parents")] = packed(parents);
		plan[String("material_flags")] = packed(flags);
		return plan;
	}

	// Gives for each node the index just past its subtree. For a root with two leaf children the
	// parents are -1, 0, 0 and the ends are 3, 2, 3: node 0 scans past both children, while node 1
	// stops at node 2, whose parent chain does not contain 1.
	PackedInt32Array ends() const {
		PackedInt32Array ends;
		const int count = static_cast<int>(parents.size());
		for (int i = 0; i < count; i++) {
			int end = i + 1;
			while (end < count && descends_from(end, i)) {
				end++;
			}
			ends.append(end);
		}
		return ends;
	}

	// Public so that tests can replace elements, or grow and shrink the Array after a walk has
	// begun.
	Array nodes;

private:
	// Climbs the parent chain until it meets p_ancestor or runs out at -1. A node does not count
	// as its own descendant, because the climb starts at its parent.
	bool descends_from(int p_node, int p_ancestor) const {
		for (int at = parents[size_t(p_node)]; at >= 0; at = parents[size_t(at)]) {
			if (at == p_ancestor) {
				return true;
			}
		}
		return false;
	}

	static PackedInt32Array packed(const std::vector<int32_t> &p_values) {
		PackedInt32Array array;
		for (int32_t value : p_values) {
			array.append(value);
		}
		return array;
	}

	Node *scene_root;
	std::vector<int32_t> parents;
	std::vector<int32_t> flags;
};

class MaterialsWalkTest : public testing::Test {
protected:
	void SetUp() override {
		stand_in::clear_engine_messages();
		stand_in::clear_engine_writes();
	}
	// Applies to the malformed cases too: they have to be reported through return values alone,
	// without a message from the engine.
	void TearDown() override { expect_no_engine_messages(); }

	// A one-surface mesh node whose material is of the walk's default band, with an entry in bound;
	// it binds unless its entry is taken away or it inherits another band.
	template <class T = MeshInstance3D>
	T *bindable() {
		// Starts from the node that has no entry; the entry added to bound is the only difference
		// between the two helpers.
		T *node = refused<T>();
		add_entry(bound, node, nil_cache());
		return node;
	}
	// The same mesh node without an entry, so that the binding refuses it.
	template <class T = MeshInstance3D>
	T *refused() {
		T *node = bindable_mesh_node<T>(1);
		// Band 3 matches the band a node inherits when no ancestor overrides it, which leaves the
		// missing entry as the reason for a refusal.
		surface_material(node, 0)->set_meta("mirn_render_band", DEFAULT_BAND);
		return node;
	}

	// Returns a null reference when begin_walk rejects the plan. The light and band are the
	// context that root nodes inherit, and p_actor is its actor flag.
	Ref<OstrelMaterialWalk> begin(const Dictionary &p_plan, bool p_actor = false, bool p_visible_only = false) {
		return Ref<OstrelMaterialWalk>(binding->begin_walk(p_plan, bound, p_actor, DEFAULT_LOCAL, DEFAULT_BAND, p_visible_only, 0.25, false));
	}

	// Passes the same entries and values as begin. It gives no culling choice; tests that need one
	// call advance_props.
	int64_t advance(const Ref<OstrelMaterialWalk> &p_walk) { return p_walk->advance(bound, 0.25, false); }

	stand_in::TestSceneTree scene;
	Ref<OstrelMaterialBinding> binding = memnew(OstrelMaterialBinding);
	Dictionary bound;
	// Must stay below scene, because members are initialised in declaration order and this one
	// calls scene.root().
	PlanBuilder builder{ scene.root() };
};

// Builds the Array that current() is compared with, so the order actor, light, band must match the
// walk's.
Array context(bool p_actor, const Color &p_light, int64_t p_band) {
	Array context;
	context.append(p_actor);
	context.append(p_light);
	context.append(p_band);
	return context;
}

TEST_F(MaterialsWalkTest, EmptyPlanIsDoneAtOnce) {
	const Ref<OstrelMaterialWalk> walk = begin(builder.plan());
	ASSERT_TRUE(walk.is_valid());
	EXPECT_EQ(advance(walk), DONE);
	EXPECT_EQ(walk->pending(), 0);
	// A finished walk may be advanced again and keeps answering DONE.
	EXPECT_EQ(advance(walk), DONE);
	EXPECT_TRUE(walk->current().is_empty());
}

// These plans are rejected when the walk begins, because an array has the wrong type or length or
// is absent. Bad values inside well-shaped arrays are found only when the walk reaches them.
TEST_F(MaterialsWalkTest, MalformedPlansAreRefused) {
	builder.add(bindable());
	builder.add(bindable());
	struct Case {
		const char *name;
		std::function<void(Dictionary &)> spoil;
	};
	const Case cases[] = {
		{ "ends an Array of ints", [](Dictionary &p_plan) {
			 Array ends;
			 ends.append(1);
			 ends.append(2);
			 p_plan[String("ends")] = ends;
		 } },
		{ "parents one short", [](Dictionary &p_plan) {
			 // This is a separate copy of the packed array, so the shortened one has to be stored
			 // back into the plan.
			 PackedInt32Array parents = p_plan.get(String("parents"), Variant());
			 parents.resize(1);
			 p_plan[String("parents")] = parents;
		 } },
		{ "flags one too many", [](Dictionary &p_plan) {
			 PackedInt32Array flags = p_plan.get(String("material_flags"), Variant());
			 flags.append(0);
			 p_plan[String("material_flags")] = flags;
		 } },
		{ "flags missing", [](Dictionary &p_plan) { p_plan.erase(String("material_flags")); } },
		{ "flags 64-bit", [](Dictionary &p_plan) {
			 PackedInt64Array flags;
			 // Two elements match the node count, so only the element type is wrong.
			 flags.resize(2);
			 p_plan[String("material_flags")] = flags;
		 } },
		{ "nodes not an Array", [](Dictionary &p_plan) { p_plan[String("nodes")] = Dictionary(); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Dictionary plan = builder.plan();
		c.spoil(plan);
		EXPECT_TRUE(begin(plan).is_null());
	}
	// The one reference is the fixture's own: a rejected plan must not leave a walk holding the
	// binding.
	EXPECT_EQ(binding->get_reference_count(), 1);
}

TEST_F(MaterialsWalkTest, RefusedRootReportsTheWalkDefaults) {
	builder.add(refused());
	builder.add(bindable());
	const Ref<OstrelMaterialWalk> walk = begin(builder.plan(), true);

	// Node 0 has no entry, so the walk stops and returns its index. The stop counts the node as
	// handled: pending is already 1, and the next advance binds node 1 and finishes.
	EXPECT_EQ(advance(walk), 0);
	EXPECT_EQ(walk->current(), context(true, DEFAULT_LOCAL, DEFAULT_BAND));
	EXPECT_EQ(walk->pending(), 1);
	EXPECT_EQ(advance(walk), DONE);
	EXPECT_EQ(advance(walk), DONE);
}

// One flagged node, then a refused mesh child that reports the context it inherited.
TEST_F(MaterialsWalkTest, FlaggedMetadataOverridesTheInheritedContext) {
	struct Case {
		const char *name;
		int32_t flags;
		// Sets the metadata on the flagged parent before it enters the plan.
		std::function<void(Node &)> prepare;
		Array context;
		bool walk_actor = false; // the actor flag begin_walk gives the roots
	};
	const Color red(1.0f, 0.0f, 0.0f, 0.5f);
	const Color dim(0.8f, 0.4f, 0.2f, 0.8f);
	const Case cases[] = {
		{ "no flags", 0, [](Node &) {}, context(false, DEFAULT_LOCAL, DEFAULT_BAND) },
		{ "no flags keep the walk's actor", 0, [](Node &) {}, context(true, DEFAULT_LOCAL, DEFAULT_BAND), true },
		{ "band", RENDER_BAND, [](Node &n) { n.set_meta("mirn_render_band", int64_t(7)); }, context(false, DEFAULT_LOCAL, 7) },
		{ "sfx pass replaces the read band", RENDER_BAND | SFX_PASS, [](Node &n) {
			 // Both bits are set: band 7 is read first, then the truthy pass value replaces it
			 // with 100.
			 n.set_meta("mirn_render_band", int64_t(7));
			 n.set_meta("mirn_sfx_pass", true);
		 },
				context(false, DEFAULT_LOCAL, 100) },
		{ "sfx pass not truthy", RENDER_BAND | SFX_PASS, [](Node &n) {
			 n.set_meta("mirn_render_band", int64_t(7));
			 // The metadata exists but is 0, so the band of 7 stands.
			 n.set_meta("mirn_sfx_pass", int64_t(0));
		 },
				context(false, DEFAULT_LOCAL, 7) },
		{ "sfx pass missing", SFX_PASS, [](Node &) {}, context(false, DEFAULT_LOCAL, DEFAULT_BAND) },
		{ "actor lighting", ACTOR_LIGHTING, [](Node &n) { n.set_meta("mirn_actor_lighting", int64_t(1)); }, context(true, DEFAULT_LOCAL, DEFAULT_BAND) },
		{ "actor lighting missing clears the walk's actor", ACTOR_LIGHTING, [](Node &) {}, context(false, DEFAULT_LOCAL, DEFAULT_BAND), true },
		{ "local diffuse", LOCAL_DIFFUSE, [red](Node &n) { n.set_meta("mirn_local_diffuse", red); }, context(false, red, DEFAULT_BAND) },
		{ "diffuse scale halves all four channels", DIFFUSE_SCALE, [](Node &n) { n.set_meta("mirn_diffuse_scale", 0.5); },
				context(false, Color(0.125f, 0.25f, 0.375f, 0.25f), DEFAULT_BAND) },
		{ "diffuse scale as an int", DIFFUSE_SCALE, [](Node &n) { n.set_meta("mirn_diffuse_scale", int64_t(2)); },
				context(false, Color(0.5f, 1.0f, 1.5f, 1.0f), DEFAULT_BAND) },
		{ "scale after the colour", LOCAL_DIFFUSE | DIFFUSE_SCALE, [red](Node &n) {
			 // The colour is read first and then scaled: (1, 0, 0, 0.5) times 0.5 gives (0.5, 0,
			 // 0, 0.25). In the opposite order the colour would overwrite the scaled default.
			 n.set_meta("mirn_local_diffuse", red);
			 n.set_meta("mirn_diffuse_scale", 0.5);
		 },
				context(false, Color(0.5f, 0.0f, 0.0f, 0.25f), DEFAULT_BAND) },
		// The scale is rounded to single precision before it multiplies: 0.8f * 0.1 in double
		// precision would round to another float.
		{ "scale rounded before multiplying", LOCAL_DIFFUSE | DIFFUSE_SCALE, [dim](Node &n) {
			 n.set_meta("mirn_local_diffuse", dim);
			 n.set_meta("mirn_diffuse_scale", 0.1);
		 },
				context(false, Color(0.8f * 0.1f, 0.4f * 0.1f, 0.2f * 0.1f, 0.8f * 0.1f), DEFAULT_BAND) },
		{ "flags above the low byte are ignored", 0x100 | 0x4000, [](Node &) {}, context(false, DEFAULT_LOCAL, DEFAULT_BAND) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh builder restarts the indices at 0 for each case. Nodes of earlier cases stay in
		// the scene tree but are not in this plan.
		PlanBuilder plan(scene.root());
		Node3D *parent = memnew(Node3D);
		c.prepare(*parent);
		const int parent_index = plan.add(parent, -1, c.flags);
		plan.add(refused(), parent_index);
		const Ref<OstrelMaterialWalk> walk = begin(plan.plan(), c.walk_actor);

		// The parent is no mesh node, so it passes without a stop. The child at index 1 has no
		// entry and halts the walk, which makes its inherited context readable through current().
		EXPECT_EQ(advance(walk), 1);
		EXPECT_EQ(walk->current(), c.context);
	}
}

// Metadata whose bit is set must be present and of the right type. Otherwise the walk halts before
// storing the node, and it can go on once the metadata is corrected.
TEST_F(MaterialsWalkTest, MalformedMetadataStopsTheWalkOnTheNode) {
	struct Case {
		const char *name;
		int32_t flags;
		StringName meta;
		Variant malformed;
		Variant mended;
	};
	const Case cases[] = {
		{ "band missing", RENDER_BAND, "mirn_render_band", Variant(), Variant(int64_t(1)) },
		{ "band a float", RENDER_BAND, "mirn_render_band", Variant(1.0), Variant(int64_t(1)) },
		{ "colour a vector", LOCAL_DIFFUSE, "mirn_local_diffuse", Variant(Vector4(1, 1, 1, 1)), Variant(Color(1, 1, 1, 1)) },
		{ "scale a String", DIFFUSE_SCALE, "mirn_diffuse_scale", Variant(String("0.5")), Variant(0.5) },
		{ "scale missing", DIFFUSE_SCALE, "mirn_diffuse_scale", Variant(), Variant(0.5) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlanBuilder plan(scene.root());
		plan.add(memnew(Node3D));
		Node3D *bad = memnew(Node3D);
		// Setting a nil value leaves the node without that metadata, which is how the "missing"
		// cases are made.
		bad->set_meta(c.meta, c.malformed);
		plan.add(bad, -1, c.flags);
		const Ref<OstrelMaterialWalk> walk = begin(plan.plan());

		EXPECT_EQ(advance(walk), MALFORMED);
		EXPECT_EQ(walk->pending(), 1);
		// Node 1 was not stored, so current() still describes node 0, which had the defaults.
		EXPECT_EQ(walk->current(), context(false, DEFAULT_LOCAL, DEFAULT_BAND));
		EXPECT_EQ(advance(walk), MALFORMED);
		bad->set_meta(c.meta, c.mended);
		// The same walk reads the metadata again at node 1 and finishes, without being begun anew.
		EXPECT_EQ(advance(walk), DONE);
	}
}

// A flagged Node3D with a bindable mesh child, then a bindable sibling mesh node.
TEST_F(MaterialsWalkTest, SkippedSubtreesAreNeitherBoundNorStored) {
	struct Case {
		const char *name;
		int32_t flags;
		std::function<void(Node3D &)> prepare;
		// Goes to begin and holds for the whole walk, whereas cull_props is an argument of the
		// single advance_props call.
		bool visible_only;
		bool cull_props;
		bool skipped;
	};
	const Case cases[] = {
		{ "auxiliary", AUXILIARY, [](Node3D &n) { n.set_meta("mirn_auxiliary_render", true); }, false, false, true },
		{ "auxiliary not truthy", AUXILIARY, [](Node3D &n) { n.set_meta("mirn_auxiliary_render", String()); }, false, false, false },
		{ "auxiliary unflagged", 0, [](Node3D &n) { n.set_meta("mirn_auxiliary_render", true); }, false, false, false },
		{ "character offscreen", CHARACTER_ONSCREEN, [](Node3D &) {}, false, false, true },
		{ "character onscreen", CHARACTER_ONSCREEN, [](Node3D &n) { n.set_meta("mirn_character_onscreen", true); }, false, false, false },
		{ "prop offscreen, advance", PROP_ONSCREEN, [](Node3D &) {}, false, false, false },
		{ "prop offscreen, culled", PROP_ONSCREEN, [](Node3D &) {}, false, true, true },
		{ "prop onscreen, culled", PROP_ONSCREEN, [](Node3D &n) { n.set_meta("mirn_prop_onscreen", int64_t(1)); }, false, true, false },
		{ "hidden, visible only", 0, [](Node3D &n) { n.hide(); }, true, false, true },
		{ "hidden, all", 0, [](Node3D &n) { n.hide(); }, false, false, false },
		// The skip tests run before the overrides: a malformed band under a skipped node is not read.
		{ "skipped before overrides", AUXILIARY | RENDER_BAND, [](Node3D &n) { n.set_meta("mirn_auxiliary_render", true); }, false, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlanBuilder plan(scene.root());
		Node3D *flagged = memnew(Node3D);
		c.prepare(*flagged);
		const int flagged_index = plan.add(flagged, -1, c.flags);
		MeshInstance3D *child = bindable();
		plan.add(child, flagged_index);
		MeshInstance3D *sibling = bindable();
		plan.add(sibling);
		// Drops the writes recorded while the nodes were built, so those counted below come from
		// the walk.
		stand_in::clear_engine_writes();
		const Ref<OstrelMaterialWalk> walk = begin(plan.plan(), false, c.visible_only);

		EXPECT_EQ(walk->advance_props(bound, 0.25, false, c.cull_props), DONE);
		// Node 0 has an end of 2, so skipping it jumps over the child at index 1 and goes straight
		// to the sibling.
		EXPECT_EQ(parameter_writes(child).empty(), c.skipped);
		// A one-surface mesh node bound for the first time takes six parameter writes; other tests
		// rely on the same count.
		EXPECT_EQ(parameter_writes(sibling).size(), 6u);
		const Dictionary contexts = walk->contexts();
		const PackedColorArray lights = contexts.get(String("lights"), Variant());
		const PackedInt64Array bands = contexts.get(String("bands"), Variant());
		ASSERT_EQ(lights.size(), 3);
		// Skipped nodes keep their slots in the context arrays, but with the initial values:
		// opaque black and band 0. Readers can therefore still index by plan position.
		EXPECT_EQ(lights[0] == Color(0, 0, 0, 1), c.skipped);
		EXPECT_EQ(lights[1] == Color(0, 0, 0, 1), c.skipped);
		EXPECT_EQ(lights[2], DEFAULT_LOCAL);
		EXPECT_EQ(bands[0], c.skipped ? 0 : DEFAULT_BAND);
		EXPECT_EQ(bands[1], c.skipped ? 0 : DEFAULT_BAND);
		EXPECT_EQ(bands[2], DEFAULT_BAND);
	}
}

TEST_F(MaterialsWalkTest, HiddenNodeSkipsItsVisibleChildrenButPlainNodesAreNeverHidden) {
	Node3D *hidden = memnew(Node3D);
	hidden->hide();
	const int hidden_index = builder.add(hidden);
	// The child's own visible flag stays true; it is left out only because its hidden parent's
	// whole range is skipped.
	MeshInstance3D *visible_child = bindable();
	builder.add(visible_child, hidden_index);
	// A plain Node has no visibility, so a visible-only walk goes through it and binds the mesh
	// below.
	const int plain_index = builder.add(memnew(Node));
	MeshInstance3D *under_plain = bindable();
	builder.add(under_plain, plain_index);
	const Ref<OstrelMaterialWalk> walk = begin(builder.plan(), false, true);

	EXPECT_EQ(advance(walk), DONE);
	EXPECT_TRUE(parameter_writes(visible_child).empty());
	EXPECT_EQ(parameter_writes(under_plain).size(), 6u);
}

TEST_F(MaterialsWalkTest, ChildrenBindWithTheContextTheirAncestorsPassDown) {
	Node *plain = memnew(Node);
	const Color light(0.8f, 0.6f, 0.4f, 0.2f);
	plain->set_meta("mirn_local_diffuse", light);
	plain->set_meta("mirn_actor_lighting", true);
	const int plain_index = builder.add(plain, -1, LOCAL_DIFFUSE | ACTOR_LIGHTING);
	// A mesh node without a mesh is not bound but still passes the context on.
	MeshInstance3D *meshless = memnew(MeshInstance3D);
	const int meshless_index = builder.add(meshless, plain_index);
	MeshInstance3D *grandchild = bindable();
	builder.add(grandchild, meshless_index);
	const Ref<OstrelMaterialWalk> walk = begin(builder.plan());

	EXPECT_EQ(advance(walk), DONE);
	// The flag was set on node 0 and reached node 2 through the meshless node 1.
	EXPECT_EQ(grandchild->get_instance_shader_parameter("source_actor"), Variant(true));
	// The light's alpha of 0.2 does not reach the shader parameter, whose fourth component is 1.
	EXPECT_EQ(grandchild->get_instance_shader_parameter("local_diffuse"), Variant(Vector4(0.8f, 0.6f, 0.4f, 1.0f)));
	EXPECT_TRUE(parameter_writes(meshless).empty());
	const PackedByteArray actors = walk->contexts().get(String("actors"), Variant());
	EXPECT_EQ(actors.size(), 3);
	// The meshless node stores the context it inherited, although nothing was written to it.
	EXPECT_EQ(actors[1], 1);
}

// The walk has to recognise a mesh node by inheritance, not by its exact class.
TEST_F(MaterialsWalkTest, MeshNodesOfDerivedClassesAreBound) {
	DerivedMeshInstance *node = bindable<DerivedMeshInstance>();
	builder.add(node);
	EXPECT_EQ(advance(begin(builder.plan())), DONE);
	EXPECT_EQ(parameter_writes(node).size(), 6u);
}

TEST_F(MaterialsWalkTest, RefusedNodeStopsTheWalkWhichResumesAfterIt) {
	// Nodes 2 and 5 inherit band 2 from node 1 and have materials of that band; node 4 has no entry.
	builder.add(bindable());
	Node3D *banded = memnew(Node3D);
	banded->set_meta("mirn_render_band", int64_t(2));
	const int parent = builder.add(banded, -1, RENDER_BAND);
	MeshInstance3D *in_band = bindable();
	// Replaces the band 3 that bindable() set. Without this the material would not match the
	// inherited band 2 and the node would be refused.
	surface_material(in_band, 0)->set_meta("mirn_render_band", int64_t(2));
	builder.add(in_band, parent);
	const int group = builder.add(memnew(Node3D), parent);
	ASSERT_EQ(builder.add(refused(), group), 4);
	MeshInstance3D *last = bindable();
	surface_material(last, 0)->set_meta("mirn_render_band", int64_t(2));
	builder.add(last, group);
	const Ref<OstrelMaterialWalk> walk = begin(builder.plan());

	EXPECT_EQ(advance(walk), 4);
	EXPECT_EQ(walk->current(), context(false, DEFAULT_LOCAL, 2));
	// The walk has moved past the refused node 4, so node 5 comes next. Its context is still
	// intact: it binds in band 2 although the stop fell between it and its ancestors.
	EXPECT_EQ(walk->pending(), 5);
	EXPECT_EQ(parameter_writes(in_band).size(), 6u);
	EXPECT_TRUE(parameter_writes(last).empty());
	EXPECT_EQ(advance(walk), DONE);
	EXPECT_EQ(parameter_writes(last).size(), 6u);
	// When the walk is done, pending equals the node count.
	EXPECT_EQ(walk->pending(), 6);
}

// A node's parent must be -1 or an earlier index, and its end must lie after the node and within
// the count. Here node 1 may have parent -1 or 0 and end 2 or 3; an end of 1 would let a skip
// stand still.
TEST_F(MaterialsWalkTest, OutOfBoundsIndicesStopTheWalkOnTheNode) {
	struct Case {
		const char *name;
		int32_t parent; // of node 1
		int32_t end; // of node 1
	};
	const Case cases[] = {
		{ "parent is the node itself", 1, 2 },
		{ "parent after the node", 2, 2 },
		{ "parent below -1", -2, 2 },
		{ "end at the node", 0, 1 },
		{ "end past the node count", 0, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlanBuilder plan(scene.root());
		const int root = plan.add(memnew(Node3D));
		plan.add(memnew(Node3D), root);
		plan.add(memnew(Node3D), root);
		Dictionary spoiled = plan.plan();
		PackedInt32Array parents = spoiled.get(String("parents"), Variant());
		PackedInt32Array ends = spoiled.get(String("ends"), Variant());
		parents.set(1, c.parent);
		ends.set(1, c.end);
		spoiled[String("parents")] = parents;
		spoiled[String("ends")] = ends;
		// The arrays still have the right types and lengths, so the walk begins; the bad index
		// shows only when node 1 is reached.
		const Ref<OstrelMaterialWalk> walk = begin(spoiled);

		EXPECT_EQ(advance(walk), MALFORMED);
		EXPECT_EQ(walk->pending(), 1);
		EXPECT_EQ(advance(walk), MALFORMED);
	}
}

TEST_F(MaterialsWalkTest, ElementsThatAreNotLiveNodesStopTheWalk) {
	struct Case {
		const char *name;
		std::function<Variant(MaterialsWalkTest &)> element;
	};
	const Case cases[] = {
		{ "an int", [](MaterialsWalkTest &) { return Variant(int64_t(5)); } },
		{ "the instance id of a live node", [this](MaterialsWalkTest &) {
			 // The node is alive and in the tree, so its id could be resolved, but the walk must
			 // not accept an integer in place of an object.
			 Node3D *node = memnew(Node3D);
			 scene.root()->add_child(node);
			 return Variant(int64_t(node->get_instance_id()));
		 } },
		{ "nil", [](MaterialsWalkTest &) { return Variant(); } },
		{ "a resource", [](MaterialsWalkTest &) { return Variant(bindable_material()); } },
		{ "a freed node", [](MaterialsWalkTest &) {
			 Node *node = memnew(Node);
			 // The Variant is made while the node is alive, so after the deletion it still names
			 // an object that no longer exists.
			 const Variant held(node);
			 memdelete(node);
			 return held;
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlanBuilder plan(scene.root());
		plan.add(memnew(Node3D));
		plan.add(memnew(Node3D));
		// Only the plan's element changes; the node added here remains in the scene tree, which
		// still owns it.
		plan.nodes[1] = c.element(*this);
		const Ref<OstrelMaterialWalk> walk = begin(plan.plan());
		EXPECT_EQ(advance(walk), MALFORMED);
		// Node 0 was valid and handled, so the halt is at the replaced element.
		EXPECT_EQ(walk->pending(), 1);
	}
}

TEST_F(MaterialsWalkTest, ChangedNodeArraySizeIsHandled) {
	builder.add(memnew(Node3D));
	builder.add(memnew(Node3D));
	const Ref<OstrelMaterialWalk> grown = begin(builder.plan());
	// The walk shares the caller's node Array: growing it runs the walk off its own arrays.
	builder.nodes.append(builder.nodes[0]);
	// The Array now has three elements, but the stored ends, parents and flags cover two. Nodes 0
	// and 1 pass, and index 2 has no data.
	EXPECT_EQ(advance(grown), MALFORMED);
	EXPECT_EQ(grown->pending(), 2);
	EXPECT_EQ(grown->current(), context(false, DEFAULT_LOCAL, DEFAULT_BAND));
	// Shrunk below the last stored node, the walk is done and has no current node.
	builder.nodes.resize(1);
	// With one element left, pending 2 is beyond the end, which counts as done. The last stored
	// node, 1, has no element any more, so current() is empty.
	EXPECT_EQ(advance(grown), DONE);
	EXPECT_TRUE(grown->current().is_empty());
}

TEST_F(MaterialsWalkTest, ContextsHoldEveryNodeInPlanOrder) {
	Node3D *first = memnew(Node3D);
	// Negative bands are legal and must come through the 64-bit array with their sign.
	first->set_meta("mirn_render_band", int64_t(-3));
	builder.add(first, -1, RENDER_BAND);
	// The bit is set but the metadata is absent, which counts as offscreen, so this node is
	// skipped.
	builder.add(memnew(Node3D), -1, CHARACTER_ONSCREEN);
	const Ref<OstrelMaterialWalk> walk = begin(builder.plan(), true);
	EXPECT_EQ(advance(walk), DONE);

	const Dictionary contexts = walk->contexts();
	const Array keys = contexts.keys();
	ASSERT_EQ(keys.size(), 3);
	EXPECT_EQ(keys[0], Variant(String("actors")));
	EXPECT_EQ(keys[1], Variant(String("lights")));
	EXPECT_EQ(keys[2], Variant(String("bands")));
	EXPECT_EQ(contexts.get(String("actors"), Variant()).get_type(), Variant::PACKED_BYTE_ARRAY);
	EXPECT_EQ(contexts.get(String("lights"), Variant()).get_type(), Variant::PACKED_COLOR_ARRAY);
	EXPECT_EQ(contexts.get(String("bands"), Variant()).get_type(), Variant::PACKED_INT64_ARRAY);
	const PackedByteArray actors = contexts.get(String("actors"), Variant());
	const PackedColorArray lights = contexts.get(String("lights"), Variant());
	const PackedInt64Array bands = contexts.get(String("bands"), Variant());
	EXPECT_EQ(actors[0], 1);
	EXPECT_EQ(actors[1], 0);
	EXPECT_EQ(lights[0], DEFAULT_LOCAL);
	EXPECT_EQ(lights[1], Color(0, 0, 0, 1));
	EXPECT_EQ(bands[0], -3);
	EXPECT_EQ(bands[1], 0);
	// current names the last stored node, not the skipped one.
	EXPECT_EQ(walk->current(), context(true, DEFAULT_LOCAL, -3));
}

// A walk created without begin_walk has no plan and no binding. It must behave like one over an
// empty plan, and contexts() must still give its three keys with empty arrays.
TEST_F(MaterialsWalkTest, WalkMadeDirectlyIsEmpty) {
	const Ref<OstrelMaterialWalk> walk = memnew(OstrelMaterialWalk);
	EXPECT_EQ(advance(walk), DONE);
	EXPECT_EQ(walk->advance_props(bound, 0.25, false, true), DONE);
	EXPECT_EQ(walk->pending(), 0);
	EXPECT_TRUE(walk->current().is_empty());
	const Dictionary contexts = walk->contexts();
	EXPECT_EQ(contexts.size(), 3);
	EXPECT_TRUE(PackedByteArray(contexts.get(String("actors"), Variant())).is_empty());
	EXPECT_TRUE(PackedColorArray(contexts.get(String("lights"), Variant())).is_empty());
	EXPECT_TRUE(PackedInt64Array(contexts.get(String("bands"), Variant())).is_empty());
}

TEST_F(MaterialsWalkTest, WalkKeepsItsBindingAlive) {
	MeshInstance3D *node = bindable();
	builder.add(node);
	Ref<OstrelMaterialWalk> walk = begin(builder.plan());
	// One reference is held by the fixture and one by the walk.
	EXPECT_EQ(binding->get_reference_count(), 2);
	const uint64_t binding_id = binding->get_instance_id();
	// The walk is now the sole owner, so the binding must survive and still do the work below.
	binding.unref();
	EXPECT_NE(ObjectDB::get_instance(binding_id), nullptr);
	EXPECT_EQ(advance(walk), DONE);
	EXPECT_EQ(parameter_writes(node).size(), 6u);
	walk.unref();
	// Releasing the walk drops the last reference, which also frees the binding.
	EXPECT_EQ(ObjectDB::get_instance(binding_id), nullptr);
}

TEST_F(MaterialsWalkTest, EachAdvanceBindsWithTheEntriesAndValuesItIsGiven) {
	builder.add(refused());
	// Has no entry in bound either, so a walk that kept the entries it was begun with would stop
	// here with index 1.
	MeshInstance3D *node = refused();
	builder.add(node);
	const Ref<OstrelMaterialWalk> walk = begin(builder.plan());
	EXPECT_EQ(advance(walk), 0);

	Dictionary later;
	const Dictionary entry = add_entry(later, node, nil_cache());
	EXPECT_EQ(walk->advance(later, 0.75, true), DONE);
	// The cache holds the 0.75 and true of this call, not the 0.25 and false given to begin and to
	// the first advance.
	EXPECT_EQ(cache_of(entry), expected_cache(true, false, DEFAULT_LOCAL, 0.75, true));
}

// The walk runs over every node of every bound tree each frame, and each engine call crosses the
// extension boundary: a group with two cached two-surface mesh nodes, the group reading one flag,
// stays at 148 calls a node (every Variant made and compared is a call).
TEST_F(MaterialsWalkTest, ACachedTreeCostsFewEngineCallsPerNode) {
	Node3D *group = memnew(Node3D);
	group->set_meta("mirn_actor_lighting", true);
	const int root = builder.add(group, -1, ACTOR_LIGHTING);
	for (int i = 0; i < 2; i++) {
		MeshInstance3D *node = bindable_mesh_node(2);
		for (int surface = 0; surface < 2; surface++) {
			// Both surfaces need the default band, or the node would not bind and the walk would
			// stop early.
			surface_material(node, surface)->set_meta("mirn_render_band", DEFAULT_BAND);
		}
		add_entry(bound, node, nil_cache());
		builder.add(node, root);
	}
	const Dictionary plan = builder.plan();
	// The first walk fills the caches, and its cost is not measured.
	ASSERT_EQ(advance(begin(plan, false, true)), DONE);
	stand_in::clear_engine_writes();

	const Ref<OstrelMaterialWalk> walk = begin(plan, false, true);
	const stand_in::EngineCallMeter meter;
	ASSERT_EQ(advance(walk), DONE);
	// Three nodes at 148 calls each allow 444 in total. The meter starts after begin, so only the
	// advance counts.
	EXPECT_LE(meter.elapsed().total(), 3u * 148u);
	// The cached values match, so the second walk must not repeat a single write.
	EXPECT_EQ(stand_in::engine_write_count(), 0u);
}

} // namespace
