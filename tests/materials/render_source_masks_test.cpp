// Taking the mesh instances of a part of the scene off every render layer, remembering their
// masks for the script to restore.

#include "material_binding.hpp"
#include "mirror_fixture.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <stand_in/scene.hpp>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <initializer_list>

using namespace godot;
using namespace materials_test;

namespace {

// A part of the scene as a pre-order list:
//   0 part (Node3D)
//   1   lamp (mesh, layers 5)
//   2   group (Node3D)
//   3     barrel (mesh, layers 2)
//   4   crate (mesh, layers 0)
//   5   empty (mesh instance without a mesh, layers 9)
class MaterialsRenderMasksTest : public MirrorRecordsTest {
protected:
	// Some tests call TearDown and SetUp again between their cases, so everything a case may
	// change has to be built anew here, the containers included.
	void SetUp() override {
		MirrorRecordsTest::SetUp();
		part = memnew(Node3D);
		scene.root()->add_child(part);
		lamp = add_mesh(part, 5);
		group = memnew(Node3D);
		part->add_child(group);
		barrel = add_mesh(group, 2);
		crate = add_mesh(part, 0);
		empty = add_mesh(part, 9);
		// The node keeps its layers of 9 but has no mesh, so the walk should pass it by.
		empty->set_mesh(Ref<Mesh>());
		nodes = Array();
		ends = PackedInt32Array();
		hidden = Dictionary();
		// A new Dictionary is assigned rather than the old one cleared, because a case may have
		// typed it or made it read-only.
		boundaries = Dictionary();
		for (Node *node : std::initializer_list<Node *>{ part, lamp, group, barrel, crate, empty }) {
			nodes.append(node);
		}
		// Each end is the index just past the node's last descendant. The group at 2 ends at 4
		// because the barrel at 3 is its only child, a leaf ends at its own index plus one, and
		// the part covers the whole list up to 6.
		for (const int32_t end : { 6, 2, 4, 4, 5, 6 }) {
			ends.append(end);
		}
		// Setting the layers above is itself a write, so the log is emptied last.
		stand_in::clear_engine_writes();
	}

	MeshInstance3D *add_mesh(Node *p_parent, uint32_t p_layers) {
		MeshInstance3D *node = memnew(MeshInstance3D);
		node->set_mesh(stand_in::mesh_with_surfaces(1));
		node->set_layer_mask(p_layers);
		p_parent->add_child(node);
		return node;
	}

	// The answer is the index where the walk stopped: 6, the size of the list, when it got
	// through, or else the index of the node it refused.
	int64_t mask(int64_t p_start = 0, bool p_respect_boundaries = true) {
		return binding->mask_render_sources(nodes, ends, hidden, boundaries, p_start, p_respect_boundaries);
	}

	// A node without an entry gives nil, which turns into an empty Dictionary here.
	Dictionary entry_of(const Object *p_node) const { return hidden.get(int64_t(p_node->get_instance_id()), Variant()); }

	// What the script does to restore the masks: each entry's saved layers back onto its node.
	void restore_as_the_script_does() {
		// The keys are copied first, so the loop does not depend on the Dictionary staying as it
		// is.
		const Array ids = hidden.keys();
		for (int64_t i = 0; i < ids.size(); i++) {
			const Dictionary entry = hidden[ids[i]];
			const Ref<WeakRef> source = entry[String("source")];
			// The weak reference answers nil for a node freed in the meantime, which the cast
			// turns into null, so that node is skipped.
			if (VisualInstance3D *node = Object::cast_to<VisualInstance3D>(source->get_ref().get_validated_object())) {
				node->set_layer_mask(uint32_t(int64_t(entry[String("layers")])));
			}
		}
		// Without this, the next pass would find the old entries and keep their masks instead of
		// saving the current ones.
		hidden.clear();
	}

public:
	Node3D *part = nullptr;
	MeshInstance3D *lamp = nullptr;
	Node3D *group = nullptr;
	MeshInstance3D *barrel = nullptr;
	MeshInstance3D *crate = nullptr;
	MeshInstance3D *empty = nullptr;
	Array nodes;
	PackedInt32Array ends;
	Dictionary hidden;
	Dictionary boundaries;
};

TEST_F(MaterialsRenderMasksTest, StartOutsideTheListOrEndsOfAnotherSizeAnswerTheStart) {
	// The valid starts run from 0 to 6, so -1 and 7 are the nearest values outside them.
	for (const int64_t start : { int64_t(-1), int64_t(7) }) {
		EXPECT_EQ(mask(start), start);
	}
	// A start equal to the size is allowed and means that nothing is left to do.
	EXPECT_EQ(mask(6), 6);
	// Five ends for six nodes refuse the whole call from any start, even where the node at the
	// start still has an end.
	ends.resize(5);
	EXPECT_EQ(mask(0), 0);
	EXPECT_EQ(mask(3), 3);
	EXPECT_EQ(stand_in::engine_write_count(), 0u);
	EXPECT_TRUE(hidden.is_empty());
}

TEST_F(MaterialsRenderMasksTest, MeshInstancesAreClearedAndTheirFirstMasksRemembered) {
	EXPECT_EQ(mask(), 6);
	for (MeshInstance3D *node : { lamp, barrel, crate }) {
		EXPECT_EQ(node->get_layer_mask(), 0u);
	}
	// Without a mesh the node keeps its layers and gets no entry, which is why only three of the
	// four mesh instances are counted below.
	EXPECT_EQ(empty->get_layer_mask(), 9u);
	EXPECT_EQ(hidden.size(), 3);
	const Dictionary entry = entry_of(lamp);
	EXPECT_EQ(entry.keys(), array_of(String("source"), String("layers")));
	EXPECT_EQ(entry[String("layers")], Variant(int64_t(5)));
	EXPECT_EQ(Ref<WeakRef>(entry[String("source")])->get_ref(), Variant(lamp));
	// A mask already 0 is remembered but not written.
	EXPECT_EQ(entry_of(crate)[String("layers")], Variant(int64_t(0)));
	EXPECT_EQ(writes_to(lamp), std::vector<std::string>{ "layer_mask" });
	EXPECT_TRUE(writes_to(crate).empty());

	// The script changes a mask in between: the first one stays saved, the new one is cleared.
	lamp->set_layer_mask(3);
	stand_in::clear_engine_writes();
	EXPECT_EQ(mask(), 6);
	EXPECT_EQ(entry_of(lamp)[String("layers")], Variant(int64_t(5)));
	EXPECT_EQ(lamp->get_layer_mask(), 0u);
	// The barrel and the crate are already at 0, so the second pass writes to the lamp alone.
	EXPECT_EQ(stand_in::engine_write_count(), 1u);

	restore_as_the_script_does();
	// The lamp goes back to 5 from before the first pass, not to the 3 set in between.
	EXPECT_EQ(lamp->get_layer_mask(), 5u);
	EXPECT_EQ(barrel->get_layer_mask(), 2u);
	EXPECT_EQ(crate->get_layer_mask(), 0u);
}

TEST_F(MaterialsRenderMasksTest, EveryMaskIsSavedAsANonNegativeIntegerAndRestoredExactly) {
	lamp->set_layer_mask(0xFFFFFFFFu);
	// The top bit is set in both masks. Read as signed 32-bit numbers they would be negative, so
	// the entry has to hold them in a wider integer.
	barrel->set_layer_mask(0x80000001u);
	EXPECT_EQ(mask(), 6);
	EXPECT_EQ(entry_of(lamp)[String("layers")], Variant(int64_t(0xFFFFFFFF)));
	restore_as_the_script_does();
	EXPECT_EQ(lamp->get_layer_mask(), 0xFFFFFFFFu);
	EXPECT_EQ(barrel->get_layer_mask(), 0x80000001u);
}

TEST_F(MaterialsRenderMasksTest, AuxiliaryAndBoundarySubtreesAreSkippedWhole) {
	struct Case {
		const char *name;
		std::function<void(MaterialsRenderMasksTest &)> apply;
		bool respect_boundaries;
		// This is a pointer to a member because the table is built once while SetUp makes new
		// nodes for each case. A plain node pointer would point to a freed one.
		MeshInstance3D *MaterialsRenderMasksTest::*kept; // the mesh instance skipped, if any
	};
	const Case cases[] = {
		{ "auxiliary group", [](MaterialsRenderMasksTest &t) { t.group->set_meta("mirn_auxiliary_render", true); }, true, &MaterialsRenderMasksTest::barrel },
		{ "auxiliary mark false", [](MaterialsRenderMasksTest &t) { t.group->set_meta("mirn_auxiliary_render", 0); }, true, nullptr },
		{ "auxiliary mesh", [](MaterialsRenderMasksTest &t) { t.lamp->set_meta("mirn_auxiliary_render", String("yes")); }, true, &MaterialsRenderMasksTest::lamp },
		{ "boundary group", [](MaterialsRenderMasksTest &t) { t.boundaries[int64_t(t.group->get_instance_id())] = Variant(); }, true, &MaterialsRenderMasksTest::barrel },
		{ "boundary group, not respected", [](MaterialsRenderMasksTest &t) { t.boundaries[int64_t(t.group->get_instance_id())] = Variant(); }, false, nullptr },
		{ "the part itself a boundary", [](MaterialsRenderMasksTest &t) { t.boundaries[int64_t(t.part->get_instance_id())] = Variant(); }, true, nullptr },
		// Nothing inside a skipped subtree is examined.
		{ "scripted node and a non-node in a skipped group", [](MaterialsRenderMasksTest &t) {
			 // Both changes hit index 3, inside the group. Either would stop the walk there if it
			 // were looked at, so an answer of 6 shows that the walk jumped from 2 straight to 4.
			 t.group->set_meta("mirn_auxiliary_render", true);
			 attach_script(t.barrel);
			 t.nodes[3] = String("not a node");
		 },
				true, &MaterialsRenderMasksTest::barrel },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh scene for each case keeps marks, scripts and boundaries from carrying over to
		// the next.
		TearDown();
		SetUp();
		c.apply(*this);
		// The member pointer is resolved only now, after SetUp has made the nodes of this case.
		const MeshInstance3D *kept = c.kept != nullptr ? this->*c.kept : nullptr;
		EXPECT_EQ(mask(0, c.respect_boundaries), 6);
		// The crate is left out because its mask is 0 whether or not it was visited. Its entry is
		// checked instead, which also shows that the walk went on after the skipped subtree.
		for (const MeshInstance3D *node : { lamp, barrel }) {
			EXPECT_EQ(node->get_layer_mask() != 0u, node == kept);
			EXPECT_EQ(hidden.has(int64_t(node->get_instance_id())), node != kept);
		}
		EXPECT_TRUE(hidden.has(int64_t(crate->get_instance_id())));
	}
}

TEST_F(MaterialsRenderMasksTest, UnusualNodesAndEndsAreRefusedAtTheirIndex) {
	struct Case {
		const char *name;
		std::function<void(MaterialsRenderMasksTest &)> apply;
		int64_t refused;
		int64_t hidden_before; // mesh instances before the refused node
	};
	const Case cases[] = {
		{ "not an object", [](MaterialsRenderMasksTest &t) { t.nodes[2] = int64_t(t.group->get_instance_id()); }, 2, 1 },
		{ "not a node", [](MaterialsRenderMasksTest &t) { t.nodes[2] = t.lamp->get_mesh(); }, 2, 1 },
		{ "a freed node", [](MaterialsRenderMasksTest &t) { memdelete(t.empty); }, 5, 3 },
		{ "a scripted node", [](MaterialsRenderMasksTest &t) { attach_script(t.crate); }, 4, 2 },
		{ "a skipped subtree ending at itself", [](MaterialsRenderMasksTest &t) {
			 t.group->set_meta("mirn_auxiliary_render", true);
			 // An end equal to the node's own index would not move the walk forward, so it has to
			 // be refused rather than followed.
			 t.ends.set(2, 2);
		 },
				2, 1 },
		{ "a skipped subtree ending past the list", [](MaterialsRenderMasksTest &t) {
			 t.group->set_meta("mirn_auxiliary_render", true);
			 // The list has six nodes, so 6 is the largest end that can be followed and 7 is the
			 // first too large.
			 t.ends.set(2, 7);
		 },
				2, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		c.apply(*this);
		EXPECT_EQ(mask(), c.refused);
		// The masks before the refused node stay cleared; the refused one and later are untouched.
		EXPECT_EQ(lamp->get_layer_mask(), 0u);
		// The count follows from the refused index: only the lamp comes before 2, the lamp and the
		// barrel before 4, and the crate as well before 5.
		EXPECT_EQ(hidden.size(), c.hidden_before);
	}

	// An end that is malformed but never used does not matter; a subtree reaching the end of the
	// list ends the walk.
	TearDown();
	SetUp();
	// The barrel's end is not read, because the marked part at index 0 is skipped with everything
	// below it. Its end of 6 equals the size of the list and is still valid.
	ends.set(3, -7);
	part->set_meta("mirn_auxiliary_render", true);
	EXPECT_EQ(mask(), 6);
	EXPECT_TRUE(hidden.is_empty());
}

// If a mask were cleared without an entry, its old value would be lost to the script. A Dictionary
// that cannot take the entry therefore stops the walk at the lamp, index 1. The part at index 0 is
// passed because it needs no entry.
TEST_F(MaterialsRenderMasksTest, AMaskIsClearedOnlyWhenItsEntryCanBeKept) {
	struct Case {
		const char *name;
		std::function<void(Dictionary &)> make;
		int64_t answer;
	};
	const Case cases[] = {
		{ "read-only", [](Dictionary &d) { d.make_read_only(); }, 1 },
		{ "typed to text keys", [](Dictionary &d) { d.set_typed(Variant::STRING, StringName(), Variant(), Variant::DICTIONARY, StringName(), Variant()); }, 1 },
		{ "typed to other values", [](Dictionary &d) { d.set_typed(Variant::INT, StringName(), Variant(), Variant::INT, StringName(), Variant()); }, 1 },
		{ "typed to ids and entries", [](Dictionary &d) { d.set_typed(Variant::INT, StringName(), Variant(), Variant::DICTIONARY, StringName(), Variant()); }, 6 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		c.make(hidden);
		EXPECT_EQ(mask(), c.answer);
		// On a refusal the lamp must still have its layers of 5, which shows that the entry is
		// secured before the mask is cleared.
		EXPECT_EQ(lamp->get_layer_mask(), c.answer == 1 ? 5u : 0u);
	}

	// Boundaries typed to other keys hold no node.
	TearDown();
	SetUp();
	// Instance ids are integers, so a Dictionary with text keys cannot contain one. It counts as
	// having no boundaries and does not stop the walk.
	boundaries.set_typed(Variant::STRING, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	EXPECT_EQ(mask(), 6);
	EXPECT_EQ(barrel->get_layer_mask(), 0u);
}

} // namespace
