// Sampling a skeleton's global poses and refitting the custom boxes of the recipe's mesh views.

#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/classes/skeleton3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/utility_functions.hpp>
#include <stand_in/engine_writes.hpp>

#include <string>
#include <vector>

using namespace godot;
using namespace materials_test;

namespace {

// The box grown by p_margin on every side, written out by hand.
AABB grown(const AABB &p_box, float p_margin) {
	const Vector3 start = p_box.position;
	const Vector3 size = p_box.size;
	// Moving the start back by one margin needs twice the margin in size, so that the far side
	// also moves out by one: a start of -2 with size 3 and margin 0.001 becomes -2.001 with size
	// 3.002, which ends at 1.001.
	return AABB(Vector3(start.x - p_margin, start.y - p_margin, start.z - p_margin),
			Vector3(size.x + 2.0f * p_margin, size.y + 2.0f * p_margin, size.z + 2.0f * p_margin));
}

// Both fields are Variants so that the refusal cases can put a value of the wrong type in either
// one.
Dictionary view_entry(const Variant &p_view, const Variant &p_bounds) {
	Dictionary entry;
	entry[String("view")] = p_view;
	entry[String("bounds")] = p_bounds;
	return entry;
}

class MaterialsRecipePoseTest : public testing::Test {
protected:
	void SetUp() override {
		// The members are already built when this runs, so messages from their construction are
		// dropped here and the check in TearDown sees only what follows.
		stand_in::clear_engine_messages();
		skeleton->add_bone("root");
		skeleton->add_bone("arm");
		skeleton->set_bone_parent(1, 0);
		// The root keeps its default pose, so the arm's global pose is a plain shift by one along
		// y.
		skeleton->set_bone_pose_position(1, Vector3(0, 1, 0));
		for (MeshInstance3D *node : { left, right, unlisted }) {
			scene.root()->add_child(node);
		}
		// Left follows the root: corners at most (30, 40, 120) from the origin, 130 away.
		Dictionary left_bounds;
		// The keys of a bounds Dictionary are bone indices and each value is the box that moves
		// with that bone.
		left_bounds[int64_t(0)] = AABB(Vector3(-30, -40, 0), Vector3(60, 80, 120));
		// Right follows the arm, then the root.
		Dictionary right_bounds;
		right_bounds[int64_t(1)] = AABB(Vector3(0, 0, 0), Vector3(1, 1, 1));
		right_bounds[int64_t(0)] = AABB(Vector3(-2, -2, -2), Vector3(1, 1, 1));
		views.append(view_entry(UtilityFunctions::weakref(left), left_bounds));
		views.append(view_entry(UtilityFunctions::weakref(right), right_bounds));
		// An empty list differs from the two poses of this skeleton, so the first snapshot counts
		// as a change.
		record[String("last")] = Array();
		record[String("views")] = views;
		// This comes last so that nothing written while building the scene is counted as a refit.
		stand_in::clear_engine_writes();
	}
	void TearDown() override {
		// This runs after every test, so the refused calls are held to the same check as the
		// successful ones.
		expect_no_engine_messages();
		// The skeleton is not added to the scene, so the fixture has to free it by hand.
		memdelete(skeleton);
	}

	// A call that finds a change leaves its poses in the record as "last", and the next call
	// compares against them. Two calls in one test therefore depend on each other.
	Variant snapshot() { return binding->snapshot_recipe_pose(skeleton, record); }

	// The ids are kept in the order of the writes, duplicates included, so a view refitted twice
	// or out of the record's order fails the comparison.
	std::vector<uint64_t> refitted() const {
		std::vector<uint64_t> ids;
		for (const stand_in::EngineWrite &write : stand_in::engine_writes()) {
			if (write.property == "custom_aabb") {
				ids.push_back(write.object_id);
			}
		}
		return ids;
	}

	// The expected poses are read from the skeleton bone by bone, in index order, which is also
	// the order the binding must answer in.
	Array global_poses() const {
		Array poses;
		for (int32_t bone = 0; bone < skeleton->get_bone_count(); bone++) {
			poses.append(skeleton->get_bone_global_pose(bone));
		}
		return poses;
	}

public:
	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Skeleton3D *skeleton = memnew(Skeleton3D);
	MeshInstance3D *left = memnew(MeshInstance3D);
	MeshInstance3D *right = memnew(MeshInstance3D);
	// This mesh is in the scene but in no entry, which shows that the views come from the record
	// and not from a search of the tree.
	MeshInstance3D *unlisted = memnew(MeshInstance3D);
	Array views;
	Dictionary record;
};

TEST_F(MaterialsRecipePoseTest, FirstCallStoresThePosesAndRefitsEveryLiveView) {
	// A view whose mesh is gone is passed over, whatever its bounds.
	MeshInstance3D *gone = memnew(MeshInstance3D);
	// The weak reference has to be taken while the mesh is alive. On a live view these bounds
	// would refuse the whole call.
	views.append(view_entry(UtilityFunctions::weakref(gone), String("not bounds")));
	memdelete(gone);

	const Variant poses = snapshot();
	ASSERT_EQ(poses.get_type(), Variant::ARRAY);
	EXPECT_EQ(Array(poses), global_poses());
	// Equal contents are not enough here: the record must hold the very array that was returned.
	EXPECT_TRUE(same_array(record[String("last")], poses));
	EXPECT_EQ(refitted(), (std::vector<uint64_t>{ left->get_instance_id(), right->get_instance_id() }));

	// 130 × 2e-5 is above the smallest margin.
	const float left_margin = float(130.0 * 2e-5);
	// The margin is 0.0026, so on x the box starts at -30.0026 and is 60.0052 wide.
	EXPECT_EQ(left->get_custom_aabb(), grown(AABB(Vector3(-30, -40, 0), Vector3(60, 80, 120)), left_margin));
	// The arm's box moved up by one, merged with the root's: (-2, -2, -2) to (1, 2, 1), close to
	// the origin, so the smallest margin.
	EXPECT_EQ(right->get_custom_aabb(), grown(AABB(Vector3(-2, -2, -2), Vector3(3, 4, 3)), float(0.001)));
	EXPECT_EQ(unlisted->get_custom_aabb(), AABB());
}

TEST_F(MaterialsRecipePoseTest, AnUnmovedSkeletonAnswersEmptyAndTouchesNothing) {
	const Variant first = snapshot();
	stand_in::clear_engine_writes();
	const Variant second = snapshot();
	// An empty Array means that nothing changed, while a refused call answers nil, so a caller can
	// tell the two apart.
	EXPECT_EQ(second, Variant(Array()));
	EXPECT_FALSE(same_array(second, first));
	EXPECT_TRUE(same_array(record[String("last")], first));
	EXPECT_TRUE(refitted().empty());

	// A record that already holds equal poses finds no change on its first call either.
	Dictionary warm;
	// This is a separate array with equal contents, so the comparison has to go by value. The
	// views are then left alone even though no box was ever set on them.
	warm[String("last")] = global_poses();
	warm[String("views")] = views;
	EXPECT_EQ(binding->snapshot_recipe_pose(skeleton, warm), Variant(Array()));
	EXPECT_TRUE(refitted().empty());
}

TEST_F(MaterialsRecipePoseTest, OneMovedBoneRefitsExactlyTheListedViews) {
	snapshot();
	stand_in::clear_engine_writes();
	skeleton->set_bone_pose_position(1, Vector3(0, 3, 0));
	const Variant poses = snapshot();
	EXPECT_EQ(Array(poses), global_poses());
	// The left view does not follow the arm, but every listed view is refitted.
	EXPECT_EQ(refitted(), (std::vector<uint64_t>{ left->get_instance_id(), right->get_instance_id() }));
	// The arm's box now spans 3 to 4 on y and the root's starts at -2, so the merged height is 6.
	// Its corners are still far closer than 50, which keeps the smallest margin.
	EXPECT_EQ(right->get_custom_aabb(), grown(AABB(Vector3(-2, -2, -2), Vector3(3, 6, 3)), float(0.001)));
}

// The margin is the distance of the farthest corner from the origin times 2e-5, but at least
// 0.001. The two meet at a distance of 50, since 50 × 2e-5 is 0.001, and a corner 100 away gives
// 0.002.
TEST_F(MaterialsRecipePoseTest, MarginsFollowTheFarthestCorner) {
	struct Case {
		const char *name;
		AABB bounds;
		float margin;
	};
	const Case cases[] = {
		{ "a corner 100 away", AABB(Vector3(0, 0, 0), Vector3(0, 0, 100)), float(100 * 2e-5) },
		{ "a corner 100 away on the negative side", AABB(Vector3(-60, -80, 0), Vector3(60, 80, 0)), float(100 * 2e-5) },
		{ "corners within 50", AABB(Vector3(-30, 0, -40), Vector3(30, 0, 80)), float(0.001) },
		{ "a corner exactly at 50", AABB(Vector3(0, 0, 0), Vector3(0, 0, 50)), float(0.001) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Dictionary bounds;
		// Bone 0 has its default pose, so the box reaches the mesh unmoved and only the margin
		// changes it.
		bounds[int64_t(0)] = c.bounds;
		Array one_view;
		one_view.append(view_entry(UtilityFunctions::weakref(left), bounds));
		Dictionary fresh;
		// The skeleton does not move between the cases, so each one needs an empty "last" to count
		// as a change.
		fresh[String("last")] = Array();
		fresh[String("views")] = one_view;
		// An unchanged pose would also answer an Array, so this only rules out a refusal. The box
		// below shows that the refit took place.
		ASSERT_EQ(binding->snapshot_recipe_pose(skeleton, fresh).get_type(), Variant::ARRAY);
		EXPECT_EQ(left->get_custom_aabb(), grown(c.bounds, c.margin));
	}
	// No bone boxes: the zero box with the smallest margin.
	Array empty_view;
	empty_view.append(view_entry(UtilityFunctions::weakref(left), Dictionary()));
	Dictionary fresh;
	fresh[String("last")] = Array();
	fresh[String("views")] = empty_view;
	ASSERT_EQ(binding->snapshot_recipe_pose(skeleton, fresh).get_type(), Variant::ARRAY);
	const float smallest = float(0.001);
	EXPECT_EQ(left->get_custom_aabb(), AABB(Vector3(-smallest, -smallest, -smallest), Vector3(2 * smallest, 2 * smallest, 2 * smallest)));
}

// Each bad entry is put behind two good views. A call that refitted views while still checking
// entries would already have written to those two, so the whole record has to be checked before
// the first write.
TEST_F(MaterialsRecipePoseTest, RefusalsWriteNothing) {
	Node3D *plain = memnew(Node3D);
	scene.root()->add_child(plain);
	MeshInstance3D *scripted_mesh = memnew(MeshInstance3D);
	attach_script(scripted_mesh);
	scene.root()->add_child(scripted_mesh);
	const Variant scripted_ref = UtilityFunctions::weakref(left);
	// The script goes on the WeakRef object itself. The mesh it points to stays plain, so only the
	// reference can be the reason for the refusal.
	attach_script(Object::cast_to<Object>(scripted_ref.get_validated_object()));
	// These bounds are valid, so the cases that use them can fail only on their view.
	Dictionary one_bone;
	one_bone[int64_t(0)] = AABB();
	// The skeleton has bones 0 and 1, which makes 2 the first index out of range. The key 0.0 is
	// refused for its type, although it equals a valid index.
	auto bounds_with = [](const Variant &p_key, const Variant &p_value) {
		Dictionary bounds;
		bounds[p_key] = p_value;
		return bounds;
	};
	const struct {
		const char *name;
		Variant entry;
	} cases[] = {
		{ "an entry that is not a Dictionary", Array() },
		{ "no view", Dictionary() },
		{ "a view that is an instance id", view_entry(int64_t(left->get_instance_id()), one_bone) },
		{ "a view that is the mesh itself", view_entry(left, one_bone) },
		{ "a view that is another RefCounted", view_entry(Ref<RefCounted>(memnew(RefCounted)), one_bone) },
		{ "a scripted WeakRef", view_entry(scripted_ref, one_bone) },
		{ "a target that is not a mesh", view_entry(UtilityFunctions::weakref(plain), one_bone) },
		{ "a scripted target", view_entry(UtilityFunctions::weakref(scripted_mesh), one_bone) },
		{ "bounds that are an Array", view_entry(UtilityFunctions::weakref(right), Array()) },
		{ "a key equal to the bone count", view_entry(UtilityFunctions::weakref(right), bounds_with(int64_t(2), AABB())) },
		{ "a negative key", view_entry(UtilityFunctions::weakref(right), bounds_with(int64_t(-1), AABB())) },
		{ "a float key", view_entry(UtilityFunctions::weakref(right), bounds_with(0.0, AABB())) },
		{ "a value that is not a box", view_entry(UtilityFunctions::weakref(right), bounds_with(int64_t(0), Vector3())) },
	};
	const Array last;
	record[String("last")] = last;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// The copy keeps the bad entries out of the shared list, so they do not pile up from case
		// to case.
		Array bad_views = views.duplicate();
		bad_views.append(c.entry);
		record[String("views")] = bad_views;
		EXPECT_EQ(snapshot(), Variant());
	}
	// With the good views back in place, each refusal below has only its own fault as a reason.
	record[String("views")] = views;
	Dictionary no_last;
	no_last[String("views")] = views;
	EXPECT_EQ(binding->snapshot_recipe_pose(skeleton, no_last), Variant());
	Dictionary packed_views;
	packed_views[String("last")] = Array();
	packed_views[String("views")] = PackedInt32Array();
	EXPECT_EQ(binding->snapshot_recipe_pose(skeleton, packed_views), Variant());
	EXPECT_EQ(binding->snapshot_recipe_pose(nullptr, record), Variant());
	Skeleton3D *boneless = memnew(Skeleton3D);
	EXPECT_EQ(binding->snapshot_recipe_pose(boneless, record), Variant());
	memdelete(boneless);
	Skeleton3D *scripted = memnew(Skeleton3D);
	// The bone matters: without it this skeleton would be refused for being boneless, like the one
	// above, and the script would go untested.
	scripted->add_bone("root");
	attach_script(scripted);
	EXPECT_EQ(binding->snapshot_recipe_pose(scripted, record), Variant());
	memdelete(scripted);

	// Both arrays are empty, so only a check for the same array shows that no refused call
	// replaced it.
	EXPECT_TRUE(same_array(record[String("last")], last));
	EXPECT_TRUE(refitted().empty());
}

} // namespace
