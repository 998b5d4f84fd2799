// Projection and depth copies kept in step with their sources, and the copies of casters not
// touched in a frame hidden or freed.

#include "mirror_fixture.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <stand_in/scene.hpp>

#include <functional>
#include <limits>

using namespace godot;
using namespace materials_test;

namespace {

// Runs the passes that keep copied mesh instances in step with their sources and judges them by
// the index returned, the state of the copies and the log of engine writes. A sync pass walks the
// records from a start index and returns the first one it refuses, or the record count when it
// gets through, so a caller can handle that record and resume after it. Tests clear the write log
// after their setup and just before the call, since building or altering a pair may write too. The
// derived fixture further down adds the tables of the pass that hides or frees untouched copies.
class MaterialsProjectionMirrorsTest : public MirrorRecordsTest {
protected:
	// With p_casters true a copy whose source is hidden in the tree gets hidden; with false it is
	// kept in step and stays visible.
	int64_t sync_projection(bool p_casters = true, int64_t p_start = 0) { return binding->sync_projection(records, p_casters, p_start); }
	int64_t sync_world_depth(int64_t p_start = 0) { return binding->sync_world_depth(records, p_start); }
};

// A change to one record that both sync passes refuse.
struct Refusal {
	const char *name;
	// Runs after the pair is in the records. The record is a Dictionary, which is shared by
	// reference, so a change made through the pair reaches the pass.
	std::function<void(MirrorPair &)> apply;
};

// The lambdas capture nothing and act only on the pair they are given, so one static list serves
// both passes. In the recipe base cases the metadata counts by being present: the copy is refused
// although its value is false.
const std::vector<Refusal> &refusals_of_both_sync_passes() {
	static const std::vector<Refusal> refusals = {
		{ "copy missing", [](MirrorPair &p) { p.record.erase(String("copy")); } },
		{ "copy not a mesh instance", [](MirrorPair &p) { p.record[String("copy")] = p.copy->get_parent(); } },
		{ "copy freed", [](MirrorPair &p) { memdelete(p.copy); } },
		{ "copy scripted", [](MirrorPair &p) { attach_script(p.copy); } },
		{ "source missing", [](MirrorPair &p) { p.record.erase(String("source")); } },
		{ "source the node itself", [](MirrorPair &p) { p.record[String("source")] = p.source; } },
		{ "source the instance id", [](MirrorPair &p) { p.record[String("source")] = int64_t(p.source->get_instance_id()); } },
		{ "source weak reference scripted", [](MirrorPair &p) { attach_script(Object::cast_to<Object>(p.record[String("source")].get_validated_object())); } },
		{ "target scripted", [](MirrorPair &p) { attach_script(p.source); } },
		{ "target a recipe base", [](MirrorPair &p) { p.source->set_meta("ostrel_recipe_base", true); } },
		{ "copy a recipe base", [](MirrorPair &p) { p.copy->set_meta("ostrel_recipe_base", false); } },
		{ "target skinned", [](MirrorPair &p) { p.source->set_skin(new_skin()); } },
		{ "copy skinned", [](MirrorPair &p) { p.copy->set_skin(new_skin()); } },
		// Global transforms exist only inside the tree.
		{ "target outside the tree", [](MirrorPair &p) { take_out_of_tree(p.source); } },
		{ "copy outside the tree", [](MirrorPair &p) { take_out_of_tree(p.copy); } },
	};
	return refusals;
}

// A start below zero, at the size or beyond it means there is nothing to do, and the answer is the
// size instead of the start. The casters pass answers 0 because its list of keys is empty.
TEST_F(MaterialsProjectionMirrorsTest, StartOutsideTheRecordsAnswersTheSize) {
	add_pair();
	add_pair();
	stand_in::clear_engine_writes();
	for (const int64_t start : { int64_t(-1), int64_t(3), std::numeric_limits<int64_t>::min(), int64_t(2) }) {
		SCOPED_TRACE(start);
		EXPECT_EQ(sync_projection(true, start), 2);
		EXPECT_EQ(sync_world_depth(start), 2);
		EXPECT_EQ(binding->finish_projection_casters(Dictionary(), Dictionary(), Array(), start), 0);
	}
	EXPECT_EQ(stand_in::engine_write_count(), 0u);
}

TEST_F(MaterialsProjectionMirrorsTest, SyncProjectionCopiesMeshAndTransformOnlyWhenTheyDiffer) {
	MirrorPair &pair = add_pair();

	EXPECT_EQ(sync_projection(), 1);
	EXPECT_EQ(pair.copy->get_mesh(), pair.source->get_mesh());
	EXPECT_EQ(pair.copy->get_global_transform(), pair.source->get_global_transform());
	// Visibility is missing from the writes because the copy is already shown; a write that
	// changes nothing is left out.
	EXPECT_EQ(writes_to(pair.copy), (std::vector<std::string>{ "mesh", "transform" }));

	stand_in::clear_engine_writes();
	EXPECT_EQ(sync_projection(), 1);
	EXPECT_EQ(stand_in::engine_write_count(), 0u);

	// Two distinct meshes of equal contents differ; a transform moved by one ulp differs.
	pair.source->set_mesh(stand_in::mesh_with_surfaces(1));
	Transform3D moved = pair.source->get_transform();
	// The smallest possible step. A tolerant comparison would take the transforms for equal and
	// leave the copy behind.
	moved.origin.y = std::nextafter(moved.origin.y, 10.0f);
	pair.source->set_transform(moved);
	stand_in::clear_engine_writes();
	EXPECT_EQ(sync_projection(), 1);
	EXPECT_EQ(writes_to(pair.copy), (std::vector<std::string>{ "mesh", "transform" }));
	// Compares a global transform with a local one, which relies on the source's parents adding no
	// transform of their own.
	EXPECT_EQ(pair.copy->get_global_transform(), moved);
}

// NaN is unequal to itself, so the comparison finds a difference on each call and the transform is
// written again. The pass still accepts the record.
TEST_F(MaterialsProjectionMirrorsTest, ATransformHoldingNaNIsWrittenEveryCall) {
	for (const bool depth_pass : { false, true }) {
		records.clear();
		MirrorPair &pair = add_pair();
		Transform3D transform;
		transform.basis.rows[1].z = std::numeric_limits<float>::quiet_NaN();
		pair.source->set_transform(transform);
		for (int call = 0; call < 2; call++) {
			stand_in::clear_engine_writes();
			EXPECT_EQ(depth_pass ? sync_world_depth() : sync_projection(), 1);
			const std::vector<std::string> writes = writes_to(pair.copy);
			// Counts only the transform, because the mesh is written on the first call and is in
			// step by the second.
			EXPECT_EQ(std::count(writes.begin(), writes.end(), "transform"), 1) << call;
		}
	}
}

// The altered record sits between two good ones: the pass has to finish the first, stop at index 1
// without writing to the second, and handle the third when started from 2.
TEST_F(MaterialsProjectionMirrorsTest, BothSyncPassesRefuseUnusualRecordsAndResumeAfterThem) {
	for (const Refusal &refusal : refusals_of_both_sync_passes()) {
		SCOPED_TRACE(refusal.name);
		for (const bool depth_pass : { false, true }) {
			SCOPED_TRACE(depth_pass ? "world depth" : "projection");
			records.clear();
			// These references are used after more pairs are added, so add_pair has to return
			// references that stay valid as the collection grows.
			const MirrorPair &first = add_pair();
			MirrorPair &refused = add_pair();
			const MirrorPair &last = add_pair();
			refusal.apply(refused);
			// Cleared after the refusal is applied, since some of the changes are engine writes
			// themselves.
			stand_in::clear_engine_writes();

			EXPECT_EQ(depth_pass ? sync_world_depth() : sync_projection(), 1);
			EXPECT_EQ(first.copy->get_mesh(), first.source->get_mesh());
			EXPECT_EQ(writes_to(first.copy), (std::vector<std::string>{ "mesh", "transform" }));
			EXPECT_EQ(stand_in::engine_write_count(), 2u); // nothing for the refused record or later

			EXPECT_EQ(depth_pass ? sync_world_depth(2) : sync_projection(true, 2), 3);
			EXPECT_EQ(last.copy->get_mesh(), last.source->get_mesh());
		}
	}
}

TEST_F(MaterialsProjectionMirrorsTest, ElementsThatAreNotRecordsAreRefused) {
	add_pair();
	for (const Variant &element : { Variant(), Variant(Array()), Variant(int64_t(7)) }) {
		// Drops the bad element of the previous round and keeps the good record, so the refusal is
		// always expected at index 1.
		records.resize(1);
		records.append(element);
		EXPECT_EQ(sync_projection(), 1);
		EXPECT_EQ(sync_world_depth(), 1);
	}
}

TEST_F(MaterialsProjectionMirrorsTest, AHiddenCopyIsSkippedByTheProjectionPassButShownByTheDepthPass) {
	MirrorPair &pair = add_pair();
	pair.copy->hide();
	// This source would be refused if it were read. The record passes, so the projection pass
	// tests the copy's visibility first.
	pair.record[String("source")] = String("not a weak reference");
	EXPECT_EQ(sync_projection(), 1);

	// With a valid source the result is the same: the hidden copy stays out of step and nothing is
	// written.
	pair.record[String("source")] = UtilityFunctions::weakref(pair.source);
	stand_in::clear_engine_writes();
	EXPECT_EQ(sync_projection(), 1);
	EXPECT_EQ(stand_in::engine_write_count(), 0u);

	EXPECT_EQ(sync_world_depth(), 1);
	EXPECT_TRUE(pair.copy->is_visible());
	EXPECT_EQ(writes_to(pair.copy), (std::vector<std::string>{ "mesh", "transform", "visible" }));
	stand_in::clear_engine_writes();
	EXPECT_EQ(sync_world_depth(), 1);
	EXPECT_EQ(stand_in::engine_write_count(), 0u);

	// A source hidden in the tree hides a shown copy.
	Node3D *parent = memnew(Node3D);
	scene.root()->add_child(parent);
	pair.source->get_parent()->remove_child(pair.source);
	parent->add_child(pair.source);
	// The source's own visible flag stays set; only its parent is hidden, so the pass has to ask
	// for visibility in the tree.
	parent->hide();
	EXPECT_EQ(sync_world_depth(), 1);
	EXPECT_FALSE(pair.copy->is_visible());
}

// The derived class is tried as either template argument of the pair. The depth pass runs first
// and refuses the record, so the mesh found on the copy afterwards is the projection pass's work.
TEST_F(MaterialsProjectionMirrorsTest, OnlyTheDepthPassRefusesClassesDerivedFromMeshInstance) {
	pairs.push_back(add_mirror_pair<DerivedMeshInstance>(scene.root()));
	records.append(pairs.back().record);
	EXPECT_EQ(sync_world_depth(), 0);
	EXPECT_EQ(sync_projection(), 1);
	EXPECT_EQ(pairs.back().copy->get_mesh(), pairs.back().source->get_mesh());

	records.clear();
	pairs.push_back(add_mirror_pair<MeshInstance3D, DerivedMeshInstance>(scene.root()));
	records.append(pairs.back().record);
	EXPECT_EQ(sync_world_depth(), 0);
	EXPECT_EQ(sync_projection(), 1);
}

// A weak reference that leads to nothing, to another kind of node or to a resource is an answer,
// not a refusal: the copy is hidden and the walk goes on to the second record. This differs from a
// source that is no weak reference at all, which is refused.
TEST_F(MaterialsProjectionMirrorsTest, ACopyWhoseTargetIsGoneOrNotAMeshInstanceIsHiddenAndKept) {
	const std::function<void(MirrorPair &)> changes[] = {
		[](MirrorPair &p) { memdelete(p.source); },
		[](MirrorPair &p) { p.record[String("source")] = UtilityFunctions::weakref(p.copy->get_parent()); },
		[](MirrorPair &p) { p.record[String("source")] = UtilityFunctions::weakref(Variant(p.source->get_mesh())); },
	};
	for (const auto &change : changes) {
		for (const bool depth_pass : { false, true }) {
			records.clear();
			MirrorPair &pair = add_pair();
			add_pair();
			change(pair);
			stand_in::clear_engine_writes();
			// Casters are off here, yet the projection pass still hides the copy: that setting
			// governs hidden sources, not missing ones.
			EXPECT_EQ(depth_pass ? sync_world_depth() : sync_projection(false, 0), 2);
			EXPECT_FALSE(pair.copy->is_visible());
			EXPECT_EQ(writes_to(pair.copy), std::vector<std::string>{ "visible" });
			EXPECT_EQ(records.size(), 2);
		}
	}
}

// The same hidden source is synced twice. Without casters the copy receives the mesh and stays
// shown; with them it is hidden.
TEST_F(MaterialsProjectionMirrorsTest, CastersHideCopiesOfSourcesHiddenInTheTree) {
	MirrorPair &pair = add_pair();
	pair.source->hide();
	EXPECT_EQ(sync_projection(false, 0), 1);
	EXPECT_TRUE(pair.copy->is_visible());
	EXPECT_EQ(pair.copy->get_mesh(), pair.source->get_mesh());

	EXPECT_EQ(sync_projection(true, 0), 1);
	EXPECT_FALSE(pair.copy->is_visible());
}

TEST_F(MaterialsProjectionMirrorsTest, TheDepthPassRefusesChangesThatWouldReachChildrenOrListeners) {
	struct Case {
		const char *name;
		std::function<void(MirrorPair &)> apply;
		// True when the refusal does not depend on a pending change, so the record is still
		// refused once the copy matches its source. Only the scripted mesh is like that.
		bool refused_when_in_step;
	};
	const Case cases[] = {
		{ "a child", [](MirrorPair &p) { p.copy->add_child(memnew(Node)); }, false },
		{ "an internal child", [](MirrorPair &p) { p.copy->add_child(memnew(Node), false, Node::INTERNAL_MODE_BACK); }, false },
		{ "a listener to property_list_changed", [](MirrorPair &p) { connect_listener(p.copy, "property_list_changed", p.source); }, false },
		{ "a listener to visibility_changed", [](MirrorPair &p) { p.copy->set_mesh(p.source->get_mesh()); p.copy->hide(); connect_listener(p.copy, "visibility_changed", p.source); }, false },
		{ "a scripted mesh", [](MirrorPair &p) { attach_script(p.source->get_mesh().ptr()); }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		records.clear();
		MirrorPair &pair = add_pair();
		c.apply(pair);
		stand_in::clear_engine_writes();
		EXPECT_EQ(sync_world_depth(), 0);
		// Mesh or transform still differs in these cases, so a count of zero shows that the checks
		// come before the first write and no record is left half updated.
		EXPECT_EQ(stand_in::engine_write_count(), 0u);

		// With nothing to change the record passes.
		pair.copy->set_mesh(pair.source->get_mesh());
		// Set globally, so the copy matches whatever parents the two nodes have.
		pair.copy->set_global_transform(pair.source->get_global_transform());
		pair.copy->show();
		EXPECT_EQ(sync_world_depth(), c.refused_when_in_step ? 0 : 1);
	}

	// A listener matters only to the change it hears: a new mesh with a visibility listener, or a
	// visibility change with a mesh listener, is written.
	records.clear();
	MirrorPair &pair = add_pair();
	// The copy is already shown, so this signal would not fire; only the mesh and the transform
	// are due.
	connect_listener(pair.copy, "visibility_changed", pair.source);
	EXPECT_EQ(sync_world_depth(), 1);
	EXPECT_EQ(pair.copy->get_mesh(), pair.source->get_mesh());

	records.clear();
	MirrorPair &other = add_pair();
	// Brought in step before the listener is connected, which leaves the transform and the
	// visibility to change, neither of which that listener hears.
	other.copy->set_mesh(other.source->get_mesh());
	other.copy->hide();
	connect_listener(other.copy, "property_list_changed", other.source);
	EXPECT_EQ(sync_world_depth(), 1);
	EXPECT_TRUE(other.copy->is_visible());
}

// Adds the three tables of the finishing pass. Its indices, both the start and the result, count
// positions in keys, not entries of casters, and so stay meaningful while casters are being
// erased.
class MaterialsFinishCastersTest : public MaterialsProjectionMirrorsTest {
protected:
	// A caster under p_key, visited in the order added.
	MirrorPair &add_caster(const Variant &p_key) {
		MirrorPair &pair = add_pair();
		// Stores the same Dictionary the pair holds, so later changes through pair.record also
		// reach the table.
		casters[p_key] = pair.record;
		keys.append(p_key);
		return pair;
	}

	int64_t finish(int64_t p_start = 0) { return binding->finish_projection_casters(casters, touched, keys, p_start); }

public:
	Dictionary casters;
	// Only the presence of a key matters; its value may be nil or anything the table accepts.
	Dictionary touched;
	// May still list keys that are gone from casters. Such a key is passed if it is touched and
	// refused otherwise.
	Array keys;
};

// Five casters cover the outcomes: one hidden and kept, one touched and left alone, and three
// freed because their source is deleted, outside the tree or without a mesh. Two entries remain in
// the table.
TEST_F(MaterialsFinishCastersTest, UntouchedCastersAreHiddenAndThoseWithoutASourceFreed) {
	MirrorPair &kept = add_caster(String("kept"));
	MirrorPair &touched_pair = add_caster(int64_t(2));
	MirrorPair &freed = add_caster(String("freed"));
	MirrorPair &outside = add_caster(String("outside"));
	MirrorPair &meshless = add_caster(String("meshless"));
	touched[int64_t(2)] = Variant();
	// Ids are taken beforehand, because the pointers may no longer be used once the frame has been
	// flushed.
	const uint64_t freed_copy = freed.copy->get_instance_id();
	const uint64_t outside_copy = outside.copy->get_instance_id();
	const uint64_t meshless_copy = meshless.copy->get_instance_id();
	memdelete(freed.source);
	take_out_of_tree(outside.source);
	meshless.source->set_mesh(Ref<Mesh>());

	EXPECT_EQ(finish(), 5);
	EXPECT_FALSE(kept.copy->is_visible());
	EXPECT_TRUE(touched_pair.copy->is_visible());
	EXPECT_EQ(casters.size(), 2);
	EXPECT_TRUE(casters.has(String("kept")));
	EXPECT_TRUE(casters.has(int64_t(2)));
	// The copies go at the end of the frame, hidden until then.
	for (const MirrorPair *pair : { &freed, &outside, &meshless }) {
		EXPECT_TRUE(pair->copy->is_queued_for_deletion());
		EXPECT_FALSE(pair->copy->is_visible());
	}
	EXPECT_EQ(stand_in::flush_frame(), 3u);
	for (const uint64_t id : { freed_copy, outside_copy, meshless_copy }) {
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}

	// The erased keys are still listed: a key in neither Dictionary is refused at its index.
	EXPECT_EQ(finish(), 2);
}

// The touched table is consulted before the casters, so a missing record does not matter there.
// With that entry cleared, the same key is in neither table and is refused at index 0.
TEST_F(MaterialsFinishCastersTest, ATouchedKeyIsSkippedEvenWithoutARecord) {
	keys.append(String("gone"));
	touched[String("gone")] = true;
	EXPECT_EQ(finish(), 1);
	touched.clear();
	EXPECT_EQ(finish(), 0);
}

// A refused caster stops the pass at its index, with its copy unchanged and its table entry kept.
// A target that is not a mesh instance is refused here, although both sync passes hide the copy in
// that case.
TEST_F(MaterialsFinishCastersTest, UnusualCastersAreRefusedWithoutTouchingThem) {
	const Refusal refusals[] = {
		{ "record not a Dictionary", [](MirrorPair &p) { p.record.clear(); } },
		{ "copy freed", [](MirrorPair &p) { memdelete(p.copy); } },
		{ "copy scripted", [](MirrorPair &p) { attach_script(p.copy); } },
		{ "source the node itself", [](MirrorPair &p) { p.record[String("source")] = p.source; } },
		{ "source weak reference scripted", [](MirrorPair &p) { attach_script(p.record[String("source")].get_validated_object()); } },
		{ "target scripted", [](MirrorPair &p) { attach_script(p.source); } },
		{ "target not a mesh instance", [](MirrorPair &p) { p.record[String("source")] = UtilityFunctions::weakref(p.copy->get_parent()); } },
		{ "visible copy with a visibility listener", [](MirrorPair &p) { connect_listener(p.copy, "visibility_changed", p.source); } },
	};
	for (const Refusal &refusal : refusals) {
		SCOPED_TRACE(refusal.name);
		keys.clear();
		casters.clear();
		add_caster(String("first"));
		MirrorPair &refused = add_caster(String("refused"));
		add_caster(String("last"));
		refusal.apply(refused);
		// The change itself sees only the pair and cannot replace the table entry, so that is done
		// here. The case is found by its name; renaming it in one place only would leave an empty
		// Dictionary instead of an Array.
		if (std::string(refusal.name) == "record not a Dictionary") {
			casters[String("refused")] = Array();
		}
		stand_in::clear_engine_writes();
		EXPECT_EQ(finish(), 1);
		EXPECT_EQ(stand_in::engine_write_count(), 1u); // the first copy hidden
		EXPECT_EQ(casters.size(), 3);
		// Starting after the refused key, the pass handles the last caster and reaches the end.
		EXPECT_EQ(finish(2), 3);
	}

	// A hidden copy's listeners are not disturbed by hiding it again.
	keys.clear();
	casters.clear();
	MirrorPair &hidden = add_caster(String("hidden"));
	// Hidden before the listener is connected. The pass then has nothing to change on the copy, so
	// the listener is no reason to refuse it.
	hidden.copy->hide();
	connect_listener(hidden.copy, "visibility_changed", hidden.source);
	EXPECT_EQ(finish(), 1);
}

// A script's const and typed Dictionaries: what cannot be looked up in them is not in them, and
// a record that could not be erased is left to the script.
TEST_F(MaterialsFinishCastersTest, ReadOnlyAndTypedTablesAreHandledWithoutEngineErrors) {
	MirrorPair &alive = add_caster(String("alive"));
	MirrorPair &gone = add_caster(String("gone"));
	memdelete(gone.source);
	// Erasing is impossible from here on. The caster with a live source only needs its copy hidden
	// and passes, while the one to be freed is refused at index 1 with its copy neither hidden nor
	// queued, so table and scene still agree.
	casters.make_read_only();
	// The type is set while the Dictionary is empty, as the engine requires. The String keys
	// looked up by the pass cannot occur in a table with int keys and count as untouched.
	touched.set_typed(Variant::INT, StringName(), Variant(), Variant::BOOL, StringName(), Variant());
	touched[int64_t(1)] = true;

	EXPECT_EQ(finish(), 1);
	EXPECT_FALSE(alive.copy->is_visible());
	EXPECT_TRUE(gone.copy->is_visible());
	EXPECT_FALSE(gone.copy->is_queued_for_deletion());
	EXPECT_EQ(casters.size(), 2);

	// Keys of another type than a typed table's are not in it.
	Dictionary typed_casters;
	// Here the casters have int keys, so the first String key is in neither table and the pass
	// stops at 0.
	typed_casters.set_typed(Variant::INT, StringName(), Variant(), Variant::DICTIONARY, StringName(), Variant());
	EXPECT_EQ(binding->finish_projection_casters(typed_casters, Dictionary(), keys, 0), 0);
}

// A record with int keys cannot hold the String keys for copy and source. The sync passes stop at
// its index, 1, and the chunk validation fails for the whole list.
TEST_F(MaterialsProjectionMirrorsTest, ARecordTypedToOtherKeysIsRefused) {
	add_pair();
	Dictionary typed;
	typed.set_typed(Variant::INT, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	records.append(typed);
	EXPECT_EQ(sync_projection(), 1);
	EXPECT_EQ(sync_world_depth(), 1);
	EXPECT_FALSE(binding->validate_projection_chunks(records));
}

} // namespace
