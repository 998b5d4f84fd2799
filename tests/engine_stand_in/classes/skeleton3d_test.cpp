// The stand-in's Skeleton3D: global bone poses from parents, poses and rests.

#include <godot_cpp/classes/skeleton3d.hpp>
#include <godot_cpp/core/memory.hpp>
#include <stand_in/engine_log.hpp>

#include <gtest/gtest.h>

using namespace godot;

namespace {

// Builds a chain of three bones, root to arm to hand, and checks that a bone's global pose is its
// parent's global pose times its own local one. All steps act on one skeleton, so each expectation
// depends on the poses, rests and flags set before it.
TEST(StandInSkeleton3DTest, GlobalPoseIsTheParentsTimesTheBonesOwn) {
	Skeleton3D *skeleton = memnew(Skeleton3D);
	EXPECT_EQ(skeleton->get_bone_count(), 0);
	const int32_t root = skeleton->add_bone("root");
	const int32_t arm = skeleton->add_bone("arm");
	const int32_t hand = skeleton->add_bone("hand");
	ASSERT_EQ(skeleton->get_bone_count(), 3);
	skeleton->set_bone_parent(arm, root);
	skeleton->set_bone_parent(hand, arm);
	EXPECT_EQ(skeleton->get_bone_global_pose(hand), Transform3D());

	skeleton->set_bone_pose_position(root, Vector3(1, 2, 3));
	skeleton->set_bone_pose_scale(root, Vector3(2, 2, 2));
	skeleton->set_bone_pose_position(arm, Vector3(1, 0, 0));
	EXPECT_EQ(skeleton->get_bone_global_pose(root), Transform3D(2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3));
	// The root's scale doubles the arm's offset before its origin is added: x = 2 * 1 + 1 = 3.
	EXPECT_EQ(skeleton->get_bone_global_pose(arm), Transform3D(2, 0, 0, 0, 2, 0, 0, 0, 2, 3, 2, 3));

	// A disabled bone contributes its rest.
	const Transform3D rest(0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0);
	skeleton->set_bone_rest(hand, rest);
	EXPECT_EQ(skeleton->get_bone_global_pose(hand), skeleton->get_bone_global_pose(arm));
	skeleton->set_bone_enabled(hand, false);
	EXPECT_EQ(skeleton->get_bone_global_pose(hand), skeleton->get_bone_global_pose(arm) * rest);

	stand_in::clear_engine_messages();
	// Valid indices are 0 to 2, so 3 yields the identity and logs one message.
	EXPECT_EQ(skeleton->get_bone_global_pose(3), Transform3D());
	EXPECT_EQ(stand_in::engine_messages().size(), 1u);
	stand_in::clear_engine_messages();
	memdelete(skeleton);
}

} // namespace
