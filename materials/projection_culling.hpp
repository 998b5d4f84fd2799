#pragma once

// The culling tests every projection pass shares, so that props, items, light edges and particle
// emitters are culled identically: a node's culling bounds, the world box of a local box, whether
// a world box lies wholly outside a plane list, and the torch's local light falloff.
//
// A plane list describes the volume of the points that lie over none of its planes (n·p − d > 0
// is "over"), so its normals face outward. Boxes are used as their two stored corners, position
// and position + size, never reordered. Everything is computed in single precision in the order
// written here, because the scripts compare the results exactly.

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/plane.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace godot {
class Node3D;
class Object;
} // namespace godot

namespace ostrel {

// The box around the transformed corners of p_local, as the engine transforms a box: for each
// world axis both bounds start at the origin, and each basis entry's products with the two corners
// add the smaller to the lower bound and the larger to the upper one.
inline godot::AABB world_culling_box(const godot::Transform3D &p_transform, const godot::AABB &p_local) {
	const godot::Vector3 local_min = p_local.position;
	const godot::Vector3 local_max = p_local.position + p_local.size;
	godot::Vector3 lo = p_transform.origin;
	godot::Vector3 hi = p_transform.origin;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			const float a = p_transform.basis.rows[i][j] * local_min[j];
			const float b = p_transform.basis.rows[i][j] * local_max[j];
			if (b > a) {
				lo[i] += a;
				hi[i] += b;
			} else {
				lo[i] += b;
				hi[i] += a;
			}
		}
	}
	return godot::AABB(lo, hi - lo);
}

// Whether the box lies wholly over the plane: its corner nearest to the inside (the far corner's
// component where the normal's is negative, else the near corner's) lies strictly over it.
inline bool box_outside_plane(const godot::Vector3 &p_near_corner, const godot::Vector3 &p_far_corner, const godot::Plane &p_plane) {
	const godot::Vector3 &n = p_plane.normal;
	const float cx = n.x < 0.0f ? p_far_corner.x : p_near_corner.x;
	const float cy = n.y < 0.0f ? p_far_corner.y : p_near_corner.y;
	const float cz = n.z < 0.0f ? p_far_corner.z : p_near_corner.z;
	const float s = (n.x * cx + n.y * cy) + n.z * cz - p_plane.d;
	return s > 0.0f;
}

// Whether some plane of the list, taken in order, has the whole box over it. An empty list puts
// nothing outside; a box that touches a plane is not outside it.
inline bool box_outside_planes(const godot::AABB &p_box, std::span<const godot::Plane> p_planes) {
	const godot::Vector3 near_corner = p_box.position;
	const godot::Vector3 far_corner = p_box.position + p_box.size;
	for (const godot::Plane &plane : p_planes) {
		if (box_outside_plane(near_corner, far_corner, plane)) {
			return true;
		}
	}
	return false;
}

// The torch's light factor v in [0, 1] at p_position: 1 at the focus, falling with the square of
// the horizontal distance to 0 at p_radius and beyond. p_radius is finite and greater than 0.
inline float torch_falloff(const godot::Vector3 &p_position, const godot::Vector3 &p_focus, double p_radius) {
	const float dx = p_position.x - p_focus.x;
	const float dz = p_position.z - p_focus.z;
	const float distance = std::sqrt(dx * dx + dz * dz);
	// A distance that is not a number counts as the radius.
	const double reach = distance < p_radius ? double(distance) : p_radius;
	const float q = static_cast<float>(reach / p_radius);
	return 1.0f - q * q;
}

// The torch that lights nearby props and items: whether it is lit, its position and its radius.
struct Torch {
	bool lit = false;
	godot::Vector3 focus;
	double radius = 0.0;

	// The passes refuse a torch whose radius is not a finite number greater than 0, lit or not.
	bool has_usable_radius() const { return std::isfinite(radius) && radius > 0.0; }
	// The colour the torch gives at p_position: (v, v, v, v), or white when it is not lit.
	godot::Color colour_at(const godot::Vector3 &p_position) const {
		if (!lit) {
			return godot::Color(1, 1, 1, 1);
		}
		const float v = torch_falloff(p_position, focus, radius);
		return godot::Color(v, v, v, v);
	}
};

// A script's plane list, read once per call: the Plane elements up to the first element of
// another type. A pass either refuses an incomplete list up front or, when it reads its list as
// it tests, refuses the element whose box survives every plane it could read.
class PlaneList {
public:
	enum class Verdict {
		INSIDE,
		OUTSIDE,
		UNREADABLE, // no readable plane puts the box outside, and the list holds a non-Plane
	};

	// Replaces the held planes with those of p_list.
	void read(const godot::Array &p_list);

	bool is_complete() const { return complete; }
	std::span<const godot::Plane> planes() const { return leading; }

	Verdict test(const godot::AABB &p_box) const {
		if (box_outside_planes(p_box, leading)) {
			return Verdict::OUTSIDE;
		}
		return complete ? Verdict::INSIDE : Verdict::UNREADABLE;
	}

private:
	std::vector<godot::Plane> leading;
	bool complete = true;
};

// Whether every element of the list is a Plane.
bool is_plane_list(const godot::Array &p_list);

// The names of the three culling-bounds metadata entries; each pass builds them once per call.
struct CullingBoundsNames {
	const godot::StringName prop = godot::StringName("mirn_prop_culling_bounds");
	const godot::StringName character = godot::StringName("mirn_character_culling_bounds");
	const godot::StringName bounds = godot::StringName("mirn_bounds");
};

// The box a node is culled with, as stored: the first of the three metadata entries the node has,
// whatever its type, or the box from (−1, −1, −1) to (1, 1, 1). The caller checks that it is an
// AABB.
godot::Variant culling_bounds(const godot::Object &p_node, const CullingBoundsNames &p_names);

// prop_onscreen: whether an unscripted node is on screen against the plane list; nil when it
// refuses (a null or scripted node, a non-Plane element, bounds that are not an AABB). A node not
// visible in the tree, or outside the scene tree, is off screen, whatever its bounds.
godot::Variant prop_onscreen(godot::Node3D *p_node, const godot::Array &p_planes);

} // namespace ostrel
