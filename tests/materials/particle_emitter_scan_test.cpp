// The particle emitter scan over small pre-order node lists: subtree jumps, the emitter tests,
// the plane test of flagged emitters, and the nodes left to the script.

#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/typed_array.hpp>

#include <functional>
#include <vector>

using namespace godot;
using namespace materials_test;

namespace {

// Builds small scenes as four parallel lists (nodes, subtree ends, flags, tags) and hands them to
// the particle emitter scan, which appends the emitters it finds to a models Array and returns an
// index. That index is the list size when the scan got through, or the position of the node or
// argument it would not handle. The fixture's add() extends the four lists together and close()
// widens a subtree afterwards, so a parent is added first, then its descendants, then closed.
// Because models persists between calls, a test can resume after a refused node and check the
// accumulated result.
constexpr int32_t CANDIDATE = 0x20;
constexpr int32_t AUXILIARY = 0x01;
constexpr int32_t GROUND = 0x02;
constexpr int32_t POINTS = 0x04;
constexpr int32_t CULL = 0x10;

// A non-empty list makes a node an emitter under bit 0x04, while an empty Array does not; the
// coordinates play no part in the expectations.
Array points(int p_count) {
	Array list;
	for (int i = 0; i < p_count; i++) {
		list.append(Vector3(float(i), 0, 0));
	}
	return list;
}

class MaterialsEmitterScanTest : public testing::Test {
protected:
	// The fixture's members are built before SetUp runs, so clearing here leaves TearDown only the
	// messages of the test body. Refusals therefore have to be silent as well.
	void SetUp() override { stand_in::clear_engine_messages(); }
	void TearDown() override { expect_no_engine_messages(); }

public:
	// Appends p_node below p_parent (the scene root when null) to the list; its subtree ends just
	// after it until close() says otherwise.
	template <class T = Node3D>
	T *add(int32_t p_flags, Node *p_parent = nullptr, const Array &p_tags = Array()) {
		T *node = memnew(T);
		(p_parent != nullptr ? p_parent : scene.root())->add_child(node);
		// The node goes in before its end is computed, because the end is taken from the new size:
		// the first node gets index 0 and end 1. The end is exclusive, so a leaf's end is its own
		// index plus one.
		nodes.append(node);
		ends.append(int32_t(nodes.size()));
		flags.append(p_flags);
		tags.append(p_tags);
		return node;
	}
	// Ends the subtree of the node at p_index after the nodes added so far.
	void close(int64_t p_index) { ends.set(p_index, int32_t(nodes.size())); }

	// The tag node joins the scene but not the nodes list, so the scan can reach it only through a
	// tags entry.
	Node *tag(const Variant &p_name) {
		Node *tag = memnew(Node);
		scene.root()->add_child(tag);
		// A nil name leaves the metadata unset, which is how a test gets a tag without a name.
		if (p_name.get_type() != Variant::NIL) {
			tag->set_meta("mirn_tag_name", p_name);
		}
		return tag;
	}
	Array tag_list(const Variant &p_name) {
		Array list;
		list.append(tag(p_name));
		return list;
	}
	// Matches through its tag alone: bit 0x04 is absent unless passed in, so no points metadata is
	// needed.
	Node3D *emitter(int32_t p_extra_flags = 0, Node *p_parent = nullptr) { return add(CANDIDATE | p_extra_flags, p_parent, tag_list(String("PARTICLE_FIRE"))); }

	// Passes the lists as they stand at the call, so a test may damage one of them between two
	// scans.
	int64_t scan(int64_t p_start = 0) { return binding->scan_particle_emitters(nodes, ends, flags, tags, models, p_start, planes, standard_projection); }

	// Arrays compare element by element, so expectations built here check the order of discovery
	// as well as the set.
	Array models_of(std::initializer_list<Node *> p_nodes) const {
		Array list;
		for (Node *node : p_nodes) {
			list.append(node);
		}
		return list;
	}

	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	// Untyped, so that a case can put a freed object or something that is not a node in place of a
	// node.
	Array nodes;
	PackedInt32Array ends;
	PackedInt32Array flags;
	Array tags;
	// Output of the scan, which only appends to it; a test that wants a fresh result has to assign
	// a new Array.
	Array models;
	Array planes;
	bool standard_projection = true;
	std::vector<Node3D *> orphans; // nodes a case took out of the tree
};

// A start outside the list, or lists of unequal length, gives the start back with nothing
// appended. The scan of two nodes from 2 looks the same as a finished one, since 2 is also the
// size.
TEST_F(MaterialsEmitterScanTest, UnusableArgumentsReturnStart) {
	Node3D *first = emitter();
	emitter();
	EXPECT_EQ(scan(2), 2);
	EXPECT_EQ(scan(-1), -1);
	EXPECT_EQ(scan(3), 3);
	tags.resize(1);
	EXPECT_EQ(scan(0), 0);
	tags.append(Array());
	ends.resize(1);
	EXPECT_EQ(scan(1), 1);
	// Ends are whole again at {1, 2}, but flags now has three entries for two nodes: a list that
	// is too long is refused like one that is too short.
	ends.append(2);
	flags.append(0);
	EXPECT_EQ(scan(0), 0);
	// With the lengths equal again the scan runs. The second node's tags were replaced by an empty
	// Array, so only the first is found.
	flags.resize(2);
	EXPECT_TRUE(models.is_empty());
	EXPECT_EQ(scan(0), 2);
	EXPECT_EQ(models, models_of({ first }));
}

// The outer node at index 0 lacks the candidate bit and ends at 3, so the scan goes from 0
// straight to 3. The emitter at 1 would be reported, and the scripted node at 2 would stop the
// scan, if either were looked at.
TEST_F(MaterialsEmitterScanTest, SubtreesThatAreNoCandidatesArePassedOverInOneJump) {
	const int64_t root = nodes.size();
	Node3D *outer = add(0);
	emitter(0, outer);
	Node *broken = add<Node>(CANDIDATE, outer);
	attach_script(broken); // never examined
	close(root);
	add(0);
	EXPECT_EQ(scan(), 4);
	EXPECT_TRUE(models.is_empty());

	// An end has to lie after its own node and within the list. For node 3 of four, an end of 3
	// would never advance and an end of 5 runs past the size, so both stop the scan there.
	ends.set(3, 3);
	EXPECT_EQ(scan(), 3);
	ends.set(3, 5);
	EXPECT_EQ(scan(), 3);
}

TEST_F(MaterialsEmitterScanTest, EmittersByPointsOrTags) {
	Node3D *by_points = add(CANDIDATE | POINTS);
	by_points->set_meta("mirn_points", points(2));
	// Its points are empty and its tag has PARTICLE only at the end, which does not count: the
	// name has to begin with it. Failing the tests does not skip the subtree, so the child below
	// is still found.
	Node3D *neither = add(CANDIDATE | POINTS, nullptr, tag_list(String("SMOKEPARTICLE")));
	neither->set_meta("mirn_points", Array());
	const int64_t neither_index = nodes.size() - 1;
	Node3D *child = add(CANDIDATE, neither, tag_list(String("particle_smoke"))); // upper-cased first
	close(neither_index);
	Node3D *by_name = add(CANDIDATE, nullptr, tag_list(StringName("ParticleBurst")));
	// One matching tag among several is enough, wherever it stands in the list.
	Array several = tag_list(String("LIGHT"));
	several.append(tag(String("PARTICLE")));
	several.append(tag(StringName("DUST")));
	Node3D *second_tag = add(CANDIDATE, nullptr, several);
	// A plain Node is not reported even with a matching tag, but the scan goes on into its
	// subtree.
	Node *plain = add<Node>(CANDIDATE, nullptr, tag_list(String("PARTICLE")));
	const int64_t plain_index = nodes.size() - 1;
	Node3D *below_plain = emitter(0, plain); // a Node3D below a plain Node
	close(plain_index);
	Node3D *points_without_tag_check = add(CANDIDATE); // bit 0x04 missing: points not read
	points_without_tag_check->set_meta("mirn_points", String("not read"));

	EXPECT_EQ(scan(), nodes.size());
	EXPECT_EQ(models, models_of({ by_points, child, by_name, second_tag, below_plain }));
}

// Nodes passed over by these tests take their subtrees with them, so the emitters below the
// auxiliary and ground nodes are missing from models too. Each metadata test applies only when its
// flag bit is set.
TEST_F(MaterialsEmitterScanTest, PassOverTests) {
	Node3D *auxiliary = emitter(AUXILIARY);
	auxiliary->set_meta("mirn_auxiliary_render", true);
	emitter(0, auxiliary);
	close(0);
	Node3D *unchecked = emitter();
	unchecked->set_meta("mirn_auxiliary_render", true); // without bit 0x01
	const int64_t ground_index = nodes.size();
	Node3D *ground = emitter(GROUND);
	// The integer 1 counts as true here, while false on the last node leaves it an emitter.
	ground->set_meta("mirn_ground_emitter", 1);
	emitter(0, ground);
	close(ground_index);
	const int64_t hidden_index = nodes.size();
	Node3D *hidden = emitter();
	hidden->hide();
	Node *broken_child = add<Node>(CANDIDATE, hidden);
	attach_script(broken_child); // the whole subtree is passed over unexamined
	close(hidden_index);
	Node3D *not_ground = emitter(GROUND);
	not_ground->set_meta("mirn_ground_emitter", false);

	EXPECT_EQ(scan(), nodes.size());
	EXPECT_EQ(models, models_of({ unchecked, not_ground }));
}

// Each case spoils the middle one of three emitters. The scan has to stop at index 1 with only the
// first reported, and a call from 2 has to pick up the third.
TEST_F(MaterialsEmitterScanTest, NodesLeftToTheScript) {
	using Spoil = std::function<void(MaterialsEmitterScanTest &, Node3D *)>;
	struct Case {
		const char *name;
		// Receives the fixture and the middle node, so it can change either the list entries at
		// index 1 or the node itself.
		Spoil spoil;
	};
	const Case cases[] = {
		{ "a scripted node", [](auto &, Node3D *p_node) { attach_script(p_node); } },
		{ "not a node", [](auto &p_test, Node3D *) { p_test.nodes[1] = Ref<RefCounted>(memnew(RefCounted)); } },
		{ "a freed node", [](auto &p_test, Node3D *) {
			 Node *gone = memnew(Node);
			 p_test.nodes[1] = gone;
			 // Freed only after the Array holds it, so entry 1 refers to an object that no longer
			 // exists.
			 memdelete(gone);
		 } },
		{ "points missing under 0x04", [](auto &p_test, Node3D *) { p_test.flags.set(1, CANDIDATE | POINTS); } },
		{ "points a packed array under 0x04", [](auto &p_test, Node3D *p_node) {
			 p_test.flags.set(1, CANDIDATE | POINTS);
			 p_node->set_meta("mirn_points", PackedInt32Array());
		 } },
		{ "tags not an Array", [](auto &p_test, Node3D *) { p_test.tags[1] = p_test.tag(String("PARTICLE")); } },
		{ "a null tag after a match", [](auto &p_test, Node3D *) {
			 // The match comes first on purpose: the remaining tags are still checked, and a bad
			 // one refuses the node.
			 Array list = p_test.tag_list(String("PARTICLE"));
			 list.append(Variant());
			 p_test.tags[1] = list;
		 } },
		{ "a scripted tag", [](auto &p_test, Node3D *) {
			 Node *scripted = p_test.tag(String("PARTICLE"));
			 attach_script(scripted);
			 Array list = p_test.tag_list(String("X"));
			 list.append(scripted);
			 p_test.tags[1] = list;
		 } },
		{ "a tag without a name", [](auto &p_test, Node3D *) { p_test.tags[1] = p_test.tag_list(Variant()); } },
		{ "a tag named by a number", [](auto &p_test, Node3D *) { p_test.tags[1] = p_test.tag_list(5); } },
		{ "a culled emitter without a standard projection", [](auto &p_test, Node3D *) {
			 p_test.flags.set(1, CANDIDATE | CULL);
			 p_test.standard_projection = false;
		 } },
		{ "a culled emitter, a Vector3 among the planes", [](auto &p_test, Node3D *) {
			 p_test.flags.set(1, CANDIDATE | CULL);
			 // The emitter at the origin lies inside this plane, so the plane settles nothing and
			 // the unreadable element after it matters.
			 p_test.planes.append(Plane(Vector3(1, 0, 0), 10));
			 p_test.planes.append(Vector3());
		 } },
		{ "culling bounds that are not an AABB", [](auto &p_test, Node3D *p_node) {
			 p_test.flags.set(1, CANDIDATE | CULL);
			 // The first name present decides: a wrong type there is refused instead of falling
			 // back to the valid box in mirn_bounds. The plane list is empty in this case, yet the
			 // bounds are still read.
			 p_node->set_meta("mirn_prop_culling_bounds", String("box"));
			 p_node->set_meta("mirn_bounds", AABB());
		 } },
		{ "a culled emitter outside the scene tree", [](auto &p_test, Node3D *p_node) {
			 p_test.flags.set(1, CANDIDATE | CULL);
			 p_test.scene.root()->remove_child(p_node);
			 // Out of the tree no parent frees it, so the test has to.
			 p_test.orphans.push_back(p_node);
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		nodes.clear();
		ends.clear();
		flags.clear();
		tags.clear();
		models = Array();
		planes = Array();
		standard_projection = true;
		Node3D *first = emitter();
		Node3D *refused = emitter();
		Node3D *after = emitter();
		c.spoil(*this, refused);
		EXPECT_EQ(scan(), 1);
		EXPECT_EQ(models, models_of({ first }));
		EXPECT_EQ(scan(2), 3);
		EXPECT_EQ(models, models_of({ first, after }));
	}
	// Deleted after the loop, because the nodes list still refers to the orphan while its case is
	// scanned.
	for (Node3D *orphan : orphans) {
		memdelete(orphan);
	}
}

// A String-typed Array cannot take a node, so the scan stops at the first emitter, index 1, after
// passing the untagged node 0. An Array typed to Node accepts the Node3D, since it derives from
// Node.
TEST_F(MaterialsEmitterScanTest, ModelsOfAnotherElementTypeLeaveEmittersToTheScript) {
	add(CANDIDATE);
	Node3D *found = emitter();
	models = TypedArray<String>();
	EXPECT_EQ(scan(), 1);
	EXPECT_TRUE(models.is_empty());
	models = TypedArray<Node>();
	EXPECT_EQ(scan(), 2);
	EXPECT_EQ(models.size(), 1);
	EXPECT_EQ(models[0], Variant(found));
}

TEST_F(MaterialsEmitterScanTest, FlaggedEmittersAreCulled) {
	planes.append(Plane(Vector3(1, 0, 0), 10)); // x at most 10
	const auto at = [](Node3D *p_node, float p_x) {
		p_node->set_transform(Transform3D(Basis(), Vector3(p_x, 0, 0)));
		return p_node;
	};
	Node3D *inside = at(emitter(CULL), 0);
	Node3D *touching = at(emitter(CULL), 11); // the default box reaches back to x = 10
	const int64_t outside_index = nodes.size();
	// The default box reaches 1 to each side, so here it starts at x = 10.5, beyond the plane at
	// 10.
	Node3D *outside = at(emitter(CULL), 11.5f);
	Node3D *nested = emitter(CULL, outside); // at x = 11.5 too, through its parent
	Node3D *nested_wide = emitter(CULL, outside);
	// Spans x = 6.5 to 7.5 in the world, inside the plane, and is kept although its parent is
	// culled: unlike hiding, culling a node does not skip its subtree.
	nested_wide->set_meta("mirn_bounds", AABB(Vector3(-5, 0, 0), Vector3(1, 1, 1)));
	close(outside_index);
	Node3D *unflagged = at(emitter(), 100);
	EXPECT_EQ(scan(), nodes.size());
	EXPECT_EQ(models, models_of({ inside, touching, nested_wide, unflagged }));
	(void)nested;

	// An empty plane list culls nothing, also without a standard projection for unflagged nodes.
	models = Array();
	planes = Array();
	EXPECT_EQ(scan(), nodes.size());
	EXPECT_EQ(models.size(), 6);

	// The models Array is never cleared: a resumed scan goes on appending.
	standard_projection = false;
	// A flagged node needs a standard projection even when there are no planes to test it against.
	EXPECT_EQ(scan(), 0);
	// Without the cull bit node 0 passes and is appended a second time, as nothing removes
	// duplicates; the scan then stops at the flagged node 1.
	flags.set(0, CANDIDATE);
	EXPECT_EQ(scan(), 1);
	EXPECT_EQ(models.size(), 7);
	EXPECT_EQ(scan(2), 2);
}

} // namespace
