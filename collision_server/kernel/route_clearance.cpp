// planar_route_clearance_indexed: whether an actor standing on a floor may take one straight step,
// with the script object `support`, which remembers the actor's floor face and examines the floor
// for the kernel.
//
// The script's callbacks run inside the call and can do anything: free `support` or `collision`,
// load new faces into this kernel, answer values of any type. After each callback the call makes
// sure that both objects still live and that the face table is the one it started with, and
// refuses with -1 otherwise; it holds no face record or candidate list across a callback.

#include "collision_kernel.hpp"

#include "engine_values.hpp"
#include "xz_edge_lines.hpp"

#include <godot_cpp/core/object.hpp>

#include <cmath>
#include <cstdint>

namespace godot {

namespace {

using ostrel::kernel::CollisionFace;
using ostrel::kernel::Float3;

bool face_can_carry_the_actor(const CollisionFace &p_face) {
	return double(p_face.normal.y) > 0.2 && p_face.material != ostrel::kernel::MATERIAL_WALL;
}

} // namespace

bool OstrelCollisionKernel::callbacks_left_the_call_intact(const ClearanceCall &p_call) const {
	return faces.generation() == p_call.face_generation && ObjectDB::get_instance(p_call.support_id) == p_call.support &&
			ObjectDB::get_instance(p_call.collision_id) == p_call.collision;
}

int64_t OstrelCollisionKernel::planar_route_clearance_indexed(Object *p_support, Object *p_collision, const Vector3 &p_start, const Vector3 &p_target, double p_radius) {
	const Float3 start = ostrel::kernel::to_float3(p_start);
	const Float3 target = ostrel::kernel::to_float3(p_target);
	if (p_support == nullptr || p_collision == nullptr || !candidate_index.is_configured() || !std::isfinite(p_radius) || p_radius <= 0.0 ||
			!ostrel::kernel::is_finite(start) || !ostrel::kernel::is_finite(target)) {
		return -1;
	}
	const ostrel::kernel::WalkQueryBox box = ostrel::kernel::walking_query_box(start, target, p_radius);
	if (!ostrel::kernel::is_finite(box.minimum) || !ostrel::kernel::is_finite(box.maximum) || !ostrel::kernel::cell_range_fits_int32(box.minimum, box.maximum)) {
		return -1;
	}
	const ClearanceCall call{ p_support, p_support->get_instance_id(), p_collision, p_collision->get_instance_id(), faces.generation() };
	const double radius = p_radius;
	const double start_y = double(start.y);

	// The fast path on the remembered floor face. (A script property may have a getter or setter of
	// its own, so reading and writing floor_face are callbacks too.) It makes no allocation.
	const int64_t remembered = static_cast<int64_t>(p_support->get(support_names.floor_face));
	if (!callbacks_left_the_call_intact(call)) {
		return -1;
	}
	bool probe_from_remembered = false;
	double remembered_target_height = 0.0;
	if (faces.contains(remembered) && face_can_carry_the_actor(faces[remembered]) &&
			ostrel::kernel::segment_inside_face_xz(faces.face_for_update(remembered), start, target, 0.0)) {
		const bool overlapped = static_cast<bool>(p_support->call(support_names.has_upper_overlap, p_collision, remembered, radius));
		if (!callbacks_left_the_call_intact(call)) {
			return -1;
		}
		if (!overlapped) {
			CollisionFace &floor = faces.face_for_update(remembered);
			const double target_height = ostrel::kernel::face_height_at(floor, target, radius);
			const double start_height = ostrel::kernel::face_height_at(floor, start, radius);
			if (std::fabs(start_height - start_y) <= 0.5 * radius && std::fabs(target_height - start_y) <= 2.0 * radius) {
				if (ostrel::kernel::segment_inside_face_xz(floor, start, target, radius)) {
					return route_clearance_from_walls(p_start, p_target, radius);
				}
				probe_from_remembered = true;
				remembered_target_height = target_height;
			}
		}
	}

	// The floor under the target: the remembered face near its edge, or the script's probe.
	Dictionary probe;
	if (probe_from_remembered) {
		const CollisionFace &floor = faces[remembered];
		probe[support_names.position] = Vector3(target.x, float(remembered_target_height - radius), target.z);
		probe[support_names.normal] = ostrel::kernel::to_vector3(floor.normal);
		probe[support_names.material] = floor.material;
		probe[support_names.face] = remembered;
	} else {
		const Variant answer = p_support->call(support_names.floor_probe, p_collision, Vector3(target.x, start.y, target.z), radius);
		if (!callbacks_left_the_call_intact(call)) {
			return -1;
		}
		if (answer.get_type() == Variant::DICTIONARY) {
			probe = answer;
		}
	}

	// Floor quality: the engine's writable index adds a missing key with a nil value.
	if (probe.is_empty()) {
		return 0;
	}
	const Vector3 floor_normal = probe[support_names.normal];
	if (double(floor_normal.y) <= 0.2 || static_cast<int64_t>(probe[support_names.material]) == ostrel::kernel::MATERIAL_WALL) {
		return 0;
	}

	// Floor height and face.
	const Vector3 floor_point = probe[support_names.position];
	const float standing_y = float(double(floor_point.y) + radius);
	if (std::fabs(double(standing_y) - start_y) > 2.0 * radius) {
		return 0;
	}
	const int64_t floor_face = static_cast<int64_t>(probe[support_names.face]);
	p_support->set(support_names.floor_face, floor_face);
	if (!callbacks_left_the_call_intact(call) || !faces.contains(floor_face)) {
		return -1;
	}
	CollisionFace &floor = faces.face_for_update(floor_face);
	if (ostrel::kernel::segment_inside_face_xz(floor, start, start, 0.0) && start_y - ostrel::kernel::face_height_at(floor, start, radius) > 0.5 * radius) {
		p_support->set(support_names.floor_face, int64_t(-1));
		return 0;
	}
	const Float3 standing_target{ target.x, standing_y, target.z };
	if (!ostrel::kernel::segment_inside_face_xz(floor, start, standing_target, radius)) {
		const int64_t supported = planar_walking_support_indexed(p_start, ostrel::kernel::to_vector3(standing_target), radius);
		if (supported <= 0) {
			return supported;
		}
	}
	return route_clearance_from_walls(p_start, p_target, radius);
}

int64_t OstrelCollisionKernel::route_clearance_from_walls(const Vector3 &p_start, const Vector3 &p_target, double p_radius) {
	const int64_t blocked = planar_route_blocked_indexed(p_start, p_target, p_radius);
	return blocked < 0 ? -1 : (blocked == 0 ? 1 : 0);
}

} // namespace godot
