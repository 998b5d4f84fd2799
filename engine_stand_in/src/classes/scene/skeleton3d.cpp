/*
 * Models a skeleton as a flat list of bones addressed by index, each with a parent index, a rest,
 * an enabled flag and a pose made of a position and a scale. Bones are appended by add_bone, and
 * the other methods check the index against the count, except local_pose, which leaves that to its
 * caller. Global poses are not cached: each request walks the parents and multiplies the local
 * poses again.
 */
#include <godot_cpp/classes/skeleton3d.hpp>

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <stand_in/engine_calls.hpp>

namespace godot {

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Skeleton3D);

int32_t Skeleton3D::add_bone(const String &p_name) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_COND_V_MSG(p_name.is_empty(), -1, "Bone name cannot be empty or contain ':' or '/'.");
	Bone bone;
	bone.name = p_name;
	bones.push_back(bone);
	// The new bone is the last one, so the third bone added gets index 2. A refused name gives -1
	// and adds nothing.
	return get_bone_count() - 1;
}

int32_t Skeleton3D::get_bone_count() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return static_cast<int32_t>(bones.size());
}

String Skeleton3D::get_bone_name(int32_t p_bone) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	ERR_FAIL_INDEX_V(p_bone, get_bone_count(), String());
	return bones[p_bone].name;
}

void Skeleton3D::set_bone_parent(int32_t p_bone, int32_t p_parent) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX(p_bone, get_bone_count());
	// A parent of -1 makes the bone a root. With three bones, -2 is refused here and 3 is refused
	// by the range check below.
	ERR_FAIL_COND(p_parent != -1 && (p_parent < 0));
	ERR_FAIL_COND(p_bone == p_parent);
	ERR_FAIL_COND(p_parent >= get_bone_count());
	bones[p_bone].parent = p_parent;
}

int32_t Skeleton3D::get_bone_parent(int32_t p_bone) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// The failure value -1 is also what a root bone answers, so a caller cannot tell the two apart
	// by the result.
	ERR_FAIL_INDEX_V(p_bone, get_bone_count(), -1);
	return bones[p_bone].parent;
}

void Skeleton3D::set_bone_rest(int32_t p_bone, const Transform3D &p_rest) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX(p_bone, get_bone_count());
	bones[p_bone].rest = p_rest;
}

Transform3D Skeleton3D::get_bone_rest(int32_t p_bone) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX_V(p_bone, get_bone_count(), Transform3D());
	return bones[p_bone].rest;
}

void Skeleton3D::set_bone_enabled(int32_t p_bone, bool p_enabled) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX(p_bone, get_bone_count());
	bones[p_bone].enabled = p_enabled;
}

bool Skeleton3D::is_bone_enabled(int32_t p_bone) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX_V(p_bone, get_bone_count(), false);
	return bones[p_bone].enabled;
}

void Skeleton3D::set_bone_pose_position(int32_t p_bone, const Vector3 &p_position) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX(p_bone, get_bone_count());
	bones[p_bone].pose_position = p_position;
}

Vector3 Skeleton3D::get_bone_pose_position(int32_t p_bone) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX_V(p_bone, get_bone_count(), Vector3());
	return bones[p_bone].pose_position;
}

void Skeleton3D::set_bone_pose_scale(int32_t p_bone, const Vector3 &p_scale) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX(p_bone, get_bone_count());
	bones[p_bone].pose_scale = p_scale;
}

Vector3 Skeleton3D::get_bone_pose_scale(int32_t p_bone) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX_V(p_bone, get_bone_count(), Vector3());
	return bones[p_bone].pose_scale;
}

Transform3D Skeleton3D::get_bone_pose(int32_t p_bone) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX_V(p_bone, get_bone_count(), Transform3D());
	// The engine's basis from a rotation and a scale: the rotation's basis (here the identity)
	// times the scale's diagonal.
	const Bone &bone = bones[p_bone];
	const Vector3 &scale = bone.pose_scale;
	// The scale sits on the diagonal and the position is added afterwards, unscaled. With scale
	// (2, 1, 1) and position (0, 3, 0), the point (1, 0, 0) goes to (2, 3, 0).
	const Basis diagonal(scale.x, 0, 0, 0, scale.y, 0, 0, 0, scale.z);
	return Transform3D(Basis() * diagonal, bone.pose_position);
}

// A disabled bone ignores its pose and stands at its rest. The index is used unchecked, so the
// caller must have validated it.
Transform3D Skeleton3D::local_pose(int32_t p_bone) const {
	return bones[p_bone].enabled ? get_bone_pose(p_bone) : bones[p_bone].rest;
}

Transform3D Skeleton3D::get_bone_global_pose(int32_t p_bone) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_INDEX_V(p_bone, get_bone_count(), Transform3D());
	// The chain from the bone up to its root, then the product from the root down.
	std::vector<int32_t> chain;
	// The size limit ends the walk even when parents form a loop, since set_bone_parent refuses
	// only a bone that is its own parent. An acyclic chain can't hold more bones than the skeleton
	// has.
	for (int32_t bone = p_bone; bone >= 0 && chain.size() < bones.size(); bone = bones[bone].parent) {
		chain.push_back(bone);
	}
	Transform3D global_pose;
	// Transforms compose parent first, so the chain is read backwards. For bone 2 with root parent
	// 0 the chain is 2, 0 and the result is local_pose(0) * local_pose(2).
	for (auto bone = chain.rbegin(); bone != chain.rend(); ++bone) {
		global_pose *= local_pose(*bone);
	}
	return global_pose;
}

} // namespace godot
