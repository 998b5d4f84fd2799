#include "recipe_pose.hpp"

#include "metadata.hpp"

#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/skeleton3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace godot;

namespace ostrel {

namespace {

// The margin is this fraction of the distance from the origin to the box's farthest corner, and
// never below the floor.
constexpr double MARGIN_FRACTION = 2e-5;
constexpr double MARGIN_FLOOR = 0.001;

// A live mesh view with the boxes of the bones it follows.
struct ViewFit {
	MeshInstance3D *target = nullptr;
	Dictionary bounds;
};

bool is_unscripted(const Object *p_object, const char *p_class) {
	return p_object != nullptr && p_object->is_class(p_class) && has_no_script(*p_object);
}

// Every key a bone index below p_bone_count, every value a box.
bool are_bone_bounds(const Variant &p_bounds, int64_t p_bone_count) {
	if (p_bounds.get_type() != Variant::DICTIONARY) {
		return false;
	}
	const Dictionary bounds = p_bounds;
	const Array keys = bounds.keys();
	for (int64_t i = 0; i < keys.size(); i++) {
		const Variant &key = keys[i];
		if (key.get_type() != Variant::INT || int64_t(key) < 0 || int64_t(key) >= p_bone_count) {
			return false;
		}
		if (bounds[key].get_type() != Variant::AABB) {
			return false;
		}
	}
	return true;
}

// The views to refit: a view whose target is gone is passed over; any malformed entry refuses.
bool read_views(const BindingKeys &p_keys, const Array &p_views, int64_t p_bone_count, std::vector<ViewFit> &r_fits) {
	for (int64_t i = 0; i < p_views.size(); i++) {
		const Variant &element = p_views[i];
		if (element.get_type() != Variant::DICTIONARY) {
			return false;
		}
		const Dictionary entry = element;
		const Variant view = entry.get(p_keys.pose_view, Variant());
		const Object *holder = view.get_type() == Variant::OBJECT ? view.get_validated_object() : nullptr;
		if (!is_unscripted(holder, "WeakRef")) {
			return false;
		}
		const Variant target = Object::cast_to<WeakRef>(holder)->get_ref();
		Object *target_object = target.get_validated_object();
		if (target_object == nullptr) {
			continue;
		}
		if (!is_unscripted(target_object, "MeshInstance3D")) {
			return false;
		}
		const Variant bounds = entry.get(p_keys.pose_bounds, Variant());
		if (!are_bone_bounds(bounds, p_bone_count)) {
			return false;
		}
		r_fits.push_back(ViewFit{ Object::cast_to<MeshInstance3D>(target_object), bounds });
	}
	return true;
}

// The union of each bone's box carried by that bone's pose, in the bounds' key order; the zero
// box when there are none.
AABB posed_box(const Dictionary &p_bounds, const std::vector<Transform3D> &p_poses) {
	AABB box;
	const Array keys = p_bounds.keys();
	for (int64_t i = 0; i < keys.size(); i++) {
		const Variant &key = keys[i];
		const AABB posed = p_poses[size_t(int64_t(key))].xform(AABB(p_bounds[key]));
		box = i == 0 ? posed : box.merge(posed);
	}
	return box;
}

// A small margin relative to the distance of the box's farthest corner from the origin.
float refit_margin(const AABB &p_box) {
	const Vector3 start = p_box.position;
	const Vector3 end = p_box.position + p_box.size;
	const float x = std::max(std::fabs(start.x), std::fabs(end.x));
	const float y = std::max(std::fabs(start.y), std::fabs(end.y));
	const float z = std::max(std::fabs(start.z), std::fabs(end.z));
	const float distance = std::sqrt((y * y + x * x) + z * z);
	const double margin = double(distance) * MARGIN_FRACTION;
	return float(margin > MARGIN_FLOOR ? margin : MARGIN_FLOOR);
}

} // namespace

Variant snapshot_recipe_pose(const BindingKeys &p_keys, Skeleton3D *p_bones, const Dictionary &p_record) {
	if (p_bones == nullptr || !has_no_script(*p_bones) || p_bones->get_bone_count() <= 0) {
		return Variant();
	}
	const int32_t bone_count = p_bones->get_bone_count();
	const Variant last = p_record.get(p_keys.pose_last, Variant());
	const Variant views = p_record.get(p_keys.pose_views, Variant());
	if (last.get_type() != Variant::ARRAY || views.get_type() != Variant::ARRAY) {
		return Variant();
	}
	std::vector<ViewFit> fits;
	if (!read_views(p_keys, views, bone_count, fits)) {
		return Variant();
	}

	std::vector<Transform3D> global_poses(static_cast<size_t>(bone_count));
	Array poses;
	poses.resize(bone_count);
	for (int32_t bone = 0; bone < bone_count; bone++) {
		global_poses[bone] = p_bones->get_bone_global_pose(bone);
		poses[bone] = global_poses[bone];
	}
	if (Array(last) == poses) {
		return Array();
	}

	Dictionary record = p_record;
	record[p_keys.pose_last] = poses;
	for (const ViewFit &fit : fits) {
		const AABB box = posed_box(fit.bounds, global_poses);
		fit.target->set_custom_aabb(box.grow(refit_margin(box)));
	}
	return poses;
}

} // namespace ostrel
