#pragma once

// OstrelCollisionKernel: the collision and navigation service of the server scripts. It holds one
// static face table, loaded by `configure`, and answers ray and swept-sphere queries over chosen
// faces; a bucketed candidate index over the XZ plane, loaded by `configure_candidates`, tells which
// faces may touch a box, and `item_candidates` filters the scripts' items by box. Bound methods
// check and convert engine values and run the plain kernel.
//
// One kernel belongs to one thread at a time: it takes no lock, and its non-const methods replace
// its tables or update its caches.

#include "candidate_index.hpp"
#include "candidate_query.hpp"
#include "face_table.hpp"
#include "float3.hpp"
#include "item_bounds.hpp"
#include "walking_support.hpp"

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {

class OstrelCollisionKernel : public RefCounted {
	GDCLASS(OstrelCollisionKernel, RefCounted)

	// Fields in this order; they are released in reverse.
	ostrel::kernel::FaceTable faces;
	ostrel::kernel::CandidateIndex candidate_index;
	ostrel::kernel::CandidateQueryCache candidate_cache;
	// One record per position of the last item_candidates call's entries.
	ostrel::kernel::EntryBoundsList entry_bounds;

	// Dictionary keys of the item entries, built once.
	const Variant collideable_key;
	const Variant geometry_key;
	const Variant position_key;
	const Variant basis_key;
	const Variant bounds_key;

	// The members of the script object `support` of planar_route_clearance_indexed, and the keys of
	// its floor probe's answer, built once.
	struct SupportNames {
		const StringName floor_face{ "floor_face" };
		const StringName has_upper_overlap{ "has_upper_overlap" };
		const StringName floor_probe{ "floor_probe" };
		const Variant normal{ "normal" };
		const Variant material{ "material" };
		const Variant position{ "position" };
		const Variant face{ "face" };
	};
	const SupportNames support_names;

	// What planar_route_clearance_indexed checks after each script callback.
	struct ClearanceCall {
		Object *support;
		uint64_t support_id;
		Object *collision;
		uint64_t collision_id;
		uint64_t face_generation;
	};
	bool callbacks_left_the_call_intact(const ClearanceCall &p_call) const;
	int64_t route_clearance_from_walls(const Vector3 &p_start, const Vector3 &p_target, double p_radius);

	// The candidate faces of a box for the kernel's indexed tests, through the query cache: no value
	// when the query is refused (their result -1), else the empty list, one cell's stored list as
	// stored, or a sorted list without duplicates. The list is valid only until the next call of
	// this function or the next configure or configure_candidates: use it at once. Its indices are
	// the script's; skip those the face table does not contain.
	ostrel::kernel::CandidateFaces query_candidate_faces(ostrel::kernel::Float3 p_minimum, ostrel::kernel::Float3 p_maximum);

protected:
	static void _bind_methods();

public:
	OstrelCollisionKernel();
	~OstrelCollisionKernel() override;

	// Navigation on a terrain grid passed whole with every call (width x height cells, row-major
	// terrain codes and object counts); the kernel keeps nothing of it.

	// 1 when an actor can walk the segment over free cells, 0 when it is blocked, -1 for refused
	// arguments.
	int64_t navigation_segment_clear(int64_t p_width, int64_t p_height, const PackedInt32Array &p_terrain, const PackedInt32Array &p_objects, const Vector2 &p_origin, double p_cell_width, const Vector3 &p_start, const Vector3 &p_end) const;
	// The grid cells of the square of half-edge p_extent around p_position, as an Array typed to
	// Vector2i, column by column; nil for refused arguments.
	Variant navigation_avoidance_cells(int64_t p_width, int64_t p_height, const Vector2 &p_origin, double p_step, double p_extent, const Vector3 &p_position) const;
	// The waypoints of a cell route from p_start and the target to head for:
	// {"points", "target"}, or an empty Dictionary for refused arguments.
	Dictionary prepare_navigation_route(int64_t p_width, int64_t p_height, const PackedInt32Array &p_terrain, const PackedInt32Array &p_objects, const Vector2 &p_origin, double p_cell_width, const Array &p_cells, const Vector3 &p_start, const Vector3 &p_target) const;
	// The A* cell route from p_first towards p_goal: {"route", "perfect", "valid", "expanded"}, or an
	// empty Dictionary for refused arguments.
	Dictionary find_navigation_path(int64_t p_width, int64_t p_height, const PackedInt32Array &p_terrain, const PackedInt32Array &p_objects, const Vector2i &p_first, const Vector2i &p_goal, int64_t p_maximum_steps, bool p_unreachable) const;

	// Whether a disc of p_radius moving on the XZ plane from p_start to p_end runs into an edge of a
	// listed wall face within the step's heights. A step that cannot be measured (a non-finite point
	// or motion, a negative or non-finite radius) counts as blocked.
	bool planar_route_blocked(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices) const;
	// The disc's earliest contact with an actor, an item box or a listed wall face: a contact
	// Dictionary, an empty one when nothing is touched, or nil when the input is refused.
	Variant planar_movement_contact(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices, const Array &p_actors,
			const Array &p_items) const;
	// The same route test among the faces of the candidate index that the step's box covers: -1
	// refused (a radius not above 0 or not finite, a non-finite point, no candidate list), 1 blocked,
	// 0 clear.
	int64_t planar_route_blocked_indexed(const Vector3 &p_start, const Vector3 &p_end, double p_radius);

	// Whether walkable floor carries the disc of the radius for the whole step from start to end,
	// among the faces of the candidate index: -1 refused, 1 supported, 0 not.
	int64_t planar_walking_support_indexed(const Vector3 &p_start, const Vector3 &p_end, double p_radius);
	// Whether an actor standing on a floor may step from start to target: the floor under the
	// target walkable at a fitting height, walking support all the way, and no wall in between.
	// -1 refused, 1 clear, 0 blocked. Calls the script object `support` back (its property
	// floor_face, its methods has_upper_overlap and floor_probe), handing on `collision` untouched.
	int64_t planar_route_clearance_indexed(Object *p_support, Object *p_collision, const Vector3 &p_start, const Vector3 &p_target, double p_radius);
	// The same over the listed faces (bound as walking_support and planar_walking_support).
	bool walking_support(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices) const;

	// Replaces the face table with the faces of p_faces, in order. All or nothing: false, with an
	// empty table, when any element is refused.
	bool configure(const Array &p_faces);

	// The nearest one-sided face hit of the segment among the listed faces, or an empty Dictionary.
	Dictionary ray(const Vector3 &p_start, const Vector3 &p_end, const Array &p_indices) const;
	bool ray_blocked(const Vector3 &p_start, const Vector3 &p_end, const Array &p_indices) const;
	// The contact of a sphere swept along the segment with a listed face's interior or edge, or an
	// empty Dictionary; also empty for a non-finite point or a negative or non-finite radius.
	Dictionary sphere(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices) const;

	// The entries (the caller's own Dictionaries, in order) whose widened world box overlaps the
	// box; nil when a taking-part entry is malformed.
	Variant item_candidates(const Array &p_entries, const Vector3 &p_minimum, const Vector3 &p_maximum);

	// Loads the candidate index from a Dictionary of Vector2i cells to Arrays of int face indices,
	// with the bounds declared to enclose the indexed faces. All or nothing.
	bool configure_candidates(const Dictionary &p_buckets, const Vector3 &p_minimum, const Vector3 &p_maximum);
	// The face indices of the cells the box covers (one cell: as stored; more: sorted, each once),
	// or nil when the index is not configured or the box is refused.
	Variant candidates(const Vector3 &p_minimum, const Vector3 &p_maximum) const;
	Dictionary candidate_index_stats() const;
};

} // namespace godot
