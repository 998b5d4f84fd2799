#pragma once

// The engine's Skeleton3D: bones with parents, rest transforms and poses.
//
// A bone's pose is its pose position and scale (the stand-in keeps no pose rotation: every pose
// rotation is the identity); a disabled bone uses its rest instead. Its global pose is its
// parent's global pose times its pose, starting from the identity at a bone without a parent,
// as the engine computes it. Parents must form a tree.

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>
#include <vector>

namespace godot {

class Skeleton3D : public Node3D {
	GDEXTENSION_CLASS(Skeleton3D, Node3D)

public:
	// The new bone's index; a bone starts without a parent, with identity rest and pose.
	int32_t add_bone(const String &p_name);
	int32_t get_bone_count() const;
	String get_bone_name(int32_t p_bone) const;

	void set_bone_parent(int32_t p_bone, int32_t p_parent);
	int32_t get_bone_parent(int32_t p_bone) const;
	void set_bone_rest(int32_t p_bone, const Transform3D &p_rest);
	Transform3D get_bone_rest(int32_t p_bone) const;
	void set_bone_enabled(int32_t p_bone, bool p_enabled = true);
	bool is_bone_enabled(int32_t p_bone) const;

	void set_bone_pose_position(int32_t p_bone, const Vector3 &p_position);
	Vector3 get_bone_pose_position(int32_t p_bone) const;
	void set_bone_pose_scale(int32_t p_bone, const Vector3 &p_scale);
	Vector3 get_bone_pose_scale(int32_t p_bone) const;
	Transform3D get_bone_pose(int32_t p_bone) const;
	Transform3D get_bone_global_pose(int32_t p_bone) const;

private:
	struct Bone {
		String name;
		int32_t parent = -1;
		Transform3D rest;
		bool enabled = true;
		Vector3 pose_position;
		Vector3 pose_scale = Vector3(1, 1, 1);
	};

	bool has_bone(int32_t p_bone) const { return p_bone >= 0 && p_bone < get_bone_count(); }
	// The transform the bone contributes to its global pose.
	Transform3D local_pose(int32_t p_bone) const;

	std::vector<Bone> bones;
};

} // namespace godot
