// Checking that projection copies match their sources, and snapshots proving later that the
// sources have not changed.

#include "mirror_fixture.hpp"
#include "projection_snapshot.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <stand_in/scene.hpp>

#include <functional>
#include <limits>

using namespace godot;
using namespace materials_test;

namespace {

// Pairs a source mesh instance with a copy, alters one side, and checks two answers from the
// binding: whether the records match now, and whether a snapshot taken from them still holds
// later. The tests that need pairs start from add_pair(), which makes the copy match before
// anything is altered. The two tables of changes rebuild the records for every entry, so one
// alteration cannot mask the next. A snapshot must be taken before the source is changed, since
// valid() answers against the state at that moment.
class MaterialsProjectionSnapshotTest : public MirrorRecordsTest {
protected:
	// A pair whose copy already mirrors its source.
	MirrorPair &add_pair() {
		// The qualifier picks the base version; an unqualified call would enter this method again
		// without end.
		MirrorPair &pair = MirrorRecordsTest::add_pair();
		pair.copy->set_mesh(pair.source->get_mesh());
		pair.copy->set_global_transform(pair.source->get_global_transform());
		return pair;
	}

	Ref<ostrel::OstrelProjectionSnapshot> snapshot() { return binding->begin_projection_snapshot(records); }
};

struct Change {
	// Shown in the trace, and also compared in the mismatch loop, so renaming the entry for the
	// non-Dictionary record means changing the comparison there too.
	const char *name;
	std::function<void(MirrorPair &)> apply;
};

TEST_F(MaterialsProjectionSnapshotTest, NoRecordsMatchAndGiveASnapshotThatIsAlwaysValid) {
	EXPECT_TRUE(binding->validate_projection_chunks(records));
	const Ref<ostrel::OstrelProjectionSnapshot> empty = snapshot();
	ASSERT_TRUE(empty.is_valid());
	EXPECT_TRUE(empty->valid());

	// A snapshot the script makes itself holds no sources.
	const Ref<ostrel::OstrelProjectionSnapshot> made = memnew(ostrel::OstrelProjectionSnapshot);
	EXPECT_TRUE(made->valid());
}

TEST_F(MaterialsProjectionSnapshotTest, MatchingRecordsGiveAValidSnapshotAndWriteNothing) {
	add_pair();
	MirrorPair &second = add_pair();
	// The copy's own skin and recipe mark are not examined.
	second.copy->set_skin(new_skin());
	second.copy->set_meta("ostrel_recipe_base", true);
	// Setting up the pairs writes to nodes as well; clearing here leaves the final count to cover
	// the check, the snapshot and valid().
	stand_in::clear_engine_writes();

	EXPECT_TRUE(binding->validate_projection_chunks(records));
	const Ref<ostrel::OstrelProjectionSnapshot> taken = snapshot();
	ASSERT_TRUE(taken.is_valid());
	EXPECT_EQ(taken->get_class(), String("OstrelProjectionSnapshot"));
	EXPECT_TRUE(taken->valid());
	EXPECT_EQ(stand_in::engine_write_count(), 0u);
}

TEST_F(MaterialsProjectionSnapshotTest, ARecordThatDoesNotMatchFailsTheCheckAndGivesNoSnapshot) {
	const Change changes[] = {
		{ "record not a Dictionary", [](MirrorPair &) {} },
		{ "source the node itself", [](MirrorPair &p) { p.record[String("source")] = p.source; } },
		{ "source weak reference scripted", [](MirrorPair &p) { attach_script(p.record[String("source")].get_validated_object()); } },
		{ "target freed", [](MirrorPair &p) { memdelete(p.source); } },
		{ "target not a mesh instance", [](MirrorPair &p) { p.record[String("source")] = UtilityFunctions::weakref(p.copy->get_parent()); } },
		{ "copy missing", [](MirrorPair &p) { p.record.erase(String("copy")); } },
		{ "copy freed", [](MirrorPair &p) { memdelete(p.copy); } },
		{ "target scripted", [](MirrorPair &p) { attach_script(p.source); } },
		{ "copy scripted", [](MirrorPair &p) { attach_script(p.copy); } },
		{ "target skinned", [](MirrorPair &p) { p.source->set_skin(new_skin()); } },
		{ "target a recipe base", [](MirrorPair &p) { p.source->set_meta("ostrel_recipe_base", 0); } },
		{ "an equal but distinct mesh", [](MirrorPair &p) { p.copy->set_mesh(stand_in::mesh_with_surfaces(1)); } },
		{ "copy without the mesh", [](MirrorPair &p) { p.copy->set_mesh(Ref<Mesh>()); } },
		{ "copy moved by one ulp", [](MirrorPair &p) {
			 Transform3D moved = p.copy->get_transform();
			 // The smallest float above zero, about 1.4e-45, so a comparison with a tolerance
			 // would miss it.
			 moved.basis.rows[2].x = std::nextafter(0.0f, 1.0f);
			 p.copy->set_transform(moved);
		 } },
		{ "transforms holding NaN", [](MirrorPair &p) {
			 Transform3D transform;
			 // NaN is unequal to itself, so even the same transform on both sides counts as a
			 // mismatch.
			 transform.origin.x = std::numeric_limits<float>::quiet_NaN();
			 p.source->set_transform(transform);
			 p.copy->set_transform(transform);
		 } },
		{ "target mesh scripted", [](MirrorPair &p) { attach_script(p.source->get_mesh().ptr()); } },
		{ "target outside the tree", [](MirrorPair &p) { take_out_of_tree(p.source); } },
	};
	for (const Change &change : changes) {
		SCOPED_TRACE(change.name);
		records.clear();
		add_pair();
		MirrorPair &failing = add_pair();
		change.apply(failing);
		if (std::string(change.name) == "record not a Dictionary") {
			// The change receives only the pair and cannot replace the array element, so its own
			// function is empty and the swap happens here.
			records[1] = Array();
		}
		EXPECT_FALSE(binding->validate_projection_chunks(records));
		EXPECT_TRUE(snapshot().is_null());
	}
}

// Two null meshes are equal, so the check passes, yet the snapshot is refused: a true check does
// not promise a snapshot.
TEST_F(MaterialsProjectionSnapshotTest, MeshlessSourcesMatchButGiveNoSnapshot) {
	MirrorPair &pair = add_pair();
	pair.source->set_mesh(Ref<Mesh>());
	pair.copy->set_mesh(Ref<Mesh>());
	EXPECT_TRUE(binding->validate_projection_chunks(records));
	EXPECT_TRUE(snapshot().is_null());
}

TEST_F(MaterialsProjectionSnapshotTest, ASnapshotTurnsInvalidWhenASourceChanges) {
	const Change changes[] = {
		{ "another mesh", [](MirrorPair &p) { p.source->set_mesh(stand_in::mesh_with_surfaces(1)); } },
		{ "no mesh", [](MirrorPair &p) { p.source->set_mesh(Ref<Mesh>()); } },
		{ "moved by one ulp", [](MirrorPair &p) {
			 Transform3D moved = p.source->get_transform();
			 // Steps towards zero, so it counts as a move only while z is not zero: nextafter(0,
			 // 0) gives 0 again.
			 moved.origin.z = std::nextafter(moved.origin.z, 0.0f);
			 p.source->set_transform(moved);
		 } },
		{ "parent moved", [](MirrorPair &p) {
			 Node3D *parent = memnew(Node3D);
			 // Must come before remove_child(), after which the source has no parent to ask. The
			 // source's local transform stays as it was and only its global one moves, through the
			 // 0.5 given to the new parent.
			 p.source->get_parent()->add_child(parent);
			 p.source->get_parent()->remove_child(p.source);
			 parent->add_child(p.source);
			 parent->set_transform(Transform3D(Basis(), Vector3(0.0f, 0.5f, 0.0f)));
		 } },
		{ "freed", [](MirrorPair &p) { memdelete(p.source); } },
		{ "taken out of the tree", [](MirrorPair &p) { take_out_of_tree(p.source); } },
		{ "scripted", [](MirrorPair &p) { attach_script(p.source); } },
		{ "skinned", [](MirrorPair &p) { p.source->set_skin(new_skin()); } },
		{ "recipe base", [](MirrorPair &p) { p.source->set_meta("ostrel_recipe_base", true); } },
		{ "mesh scripted", [](MirrorPair &p) { attach_script(p.source->get_mesh().ptr()); } },
	};
	for (const Change &change : changes) {
		SCOPED_TRACE(change.name);
		records.clear();
		add_pair();
		MirrorPair &changed = add_pair();
		const Ref<ostrel::OstrelProjectionSnapshot> taken = snapshot();
		// Without this, a refused snapshot would be called through a null Ref below. A failure
		// ends the whole test, not just this entry.
		ASSERT_TRUE(taken.is_valid());
		change.apply(changed);
		EXPECT_FALSE(taken->valid());
	}
}

TEST_F(MaterialsProjectionSnapshotTest, ASnapshotStaysValidWhileItsSourcesStayTheSame) {
	MirrorPair &pair = add_pair();
	const Ref<ostrel::OstrelProjectionSnapshot> taken = snapshot();
	ASSERT_TRUE(taken.is_valid());

	// Copies are not consulted, and a mesh is known by its identity, not its contents.
	pair.copy->set_mesh(Ref<Mesh>());
	attach_script(pair.copy);
	pair.source->get_mesh()->surface_set_material(0, bindable_material());
	// Setting the same transform again is no change.
	pair.source->set_transform(pair.source->get_transform());
	pair.source->hide();
	// The snapshot has to stand without the array it was taken from.
	records.clear();
	EXPECT_TRUE(taken->valid());
	// Asked twice, since the first answer must not use the snapshot up.
	EXPECT_TRUE(taken->valid());
}

} // namespace
