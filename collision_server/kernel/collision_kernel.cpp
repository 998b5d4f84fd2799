/*
 * Converts engine values into plain kernel data, runs the free functions of the kernel on them and
 * turns their answers back into values a script can read. Faces must be loaded before the
 * candidate index, because loading faces drops the index. Queries then come in two forms: one
 * takes face indices from the caller, the other finds them through the index and a shared query
 * cache. The grid navigation methods use none of this state and work from their arguments alone.
 * Refusals reach the script as -1, nil, false or an empty Dictionary, depending on the return
 * type.
 */
#include "collision_kernel.hpp"

#include "candidate_buckets.hpp"
#include "engine_values.hpp"
#include "face_dictionary.hpp"
#include "face_queries.hpp"
#include "hit_result.hpp"
#include "item_entry.hpp"
#include "movement_contact_values.hpp"
#include "planar_movement_contact.hpp"
#include "planar_route_blocking.hpp"
#include "planar_step.hpp"
#include "navigation_segment.hpp"
#include "navigation_values.hpp"

#include <godot_cpp/core/class_db.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace godot {

OstrelCollisionKernel::OstrelCollisionKernel() :
		collideable_key("collideable"),
		geometry_key("geometry"),
		position_key("position"),
		basis_key("basis"),
		bounds_key("bounds") {}

OstrelCollisionKernel::~OstrelCollisionKernel() = default;

void OstrelCollisionKernel::_bind_methods() {
	// The script API, in binding order. The navigation and planar movement methods are bound
	// before configure, the item and candidate-index methods after sphere, each with its query.
	ClassDB::bind_method(D_METHOD("navigation_segment_clear", "width", "height", "terrain", "objects", "origin", "cell_width", "start", "end"), &OstrelCollisionKernel::navigation_segment_clear);
	ClassDB::bind_method(D_METHOD("navigation_avoidance_cells", "width", "height", "origin", "step", "extent", "position"), &OstrelCollisionKernel::navigation_avoidance_cells);
	ClassDB::bind_method(D_METHOD("planar_route_blocked", "start", "end", "radius", "indices"), &OstrelCollisionKernel::planar_route_blocked);
	ClassDB::bind_method(D_METHOD("planar_movement_contact", "start", "end", "radius", "indices", "actors", "items"), &OstrelCollisionKernel::planar_movement_contact);
	ClassDB::bind_method(D_METHOD("planar_route_blocked_indexed", "start", "end", "radius"), &OstrelCollisionKernel::planar_route_blocked_indexed);
	ClassDB::bind_method(D_METHOD("planar_walking_support_indexed", "start", "end", "radius"), &OstrelCollisionKernel::planar_walking_support_indexed);
	ClassDB::bind_method(D_METHOD("planar_route_clearance_indexed", "support", "collision", "start", "target", "radius"), &OstrelCollisionKernel::planar_route_clearance_indexed);
	ClassDB::bind_method(D_METHOD("walking_support", "start", "end", "radius", "indices"), &OstrelCollisionKernel::walking_support);
	// A second script name for the same method, so a change to walking_support changes what both
	// names answer.
	ClassDB::bind_method(D_METHOD("planar_walking_support", "start", "end", "radius", "indices"), &OstrelCollisionKernel::walking_support);
	ClassDB::bind_method(D_METHOD("prepare_navigation_route", "width", "height", "terrain", "objects", "origin", "cell_width", "cells", "start", "target"), &OstrelCollisionKernel::prepare_navigation_route);
	ClassDB::bind_method(D_METHOD("find_navigation_path", "width", "height", "terrain", "objects", "first", "goal", "maximum_steps", "unreachable"), &OstrelCollisionKernel::find_navigation_path);
	ClassDB::bind_method(D_METHOD("configure", "faces"), &OstrelCollisionKernel::configure);
	ClassDB::bind_method(D_METHOD("ray", "start", "end", "indices"), &OstrelCollisionKernel::ray);
	ClassDB::bind_method(D_METHOD("ray_blocked", "start", "end", "indices"), &OstrelCollisionKernel::ray_blocked);
	ClassDB::bind_method(D_METHOD("sphere", "start", "end", "radius", "indices"), &OstrelCollisionKernel::sphere);
	ClassDB::bind_method(D_METHOD("item_candidates", "entries", "minimum", "maximum"), &OstrelCollisionKernel::item_candidates);
	ClassDB::bind_method(D_METHOD("configure_candidates", "buckets", "minimum", "maximum"), &OstrelCollisionKernel::configure_candidates);
	ClassDB::bind_method(D_METHOD("candidates", "minimum", "maximum"), &OstrelCollisionKernel::candidates);
	ClassDB::bind_method(D_METHOD("candidate_index_stats"), &OstrelCollisionKernel::candidate_index_stats);
}

bool OstrelCollisionKernel::planar_route_blocked(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices) const {
	const ostrel::kernel::Float3 start = ostrel::kernel::to_float3(p_start);
	const ostrel::kernel::Float3 end = ostrel::kernel::to_float3(p_end);
	// A bool leaves no room for a refusal, so the cautious answer is given: an actor is held back
	// rather than let through on numbers that cannot be measured. The indexed form reports -1 in
	// such cases.
	if (!ostrel::kernel::planar_step_is_measurable(start, end, p_radius)) {
		return true;
	}
	return ostrel::kernel::faces_block_planar_route(faces, start, end, p_radius, ostrel::kernel::ArrayFaceIndices(p_indices));
}

Variant OstrelCollisionKernel::planar_movement_contact(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices,
		const Array &p_actors, const Array &p_items) const {
	using ostrel::kernel::ArrayObstacles;
	// One adapter template presents all three Arrays to the search, typed by obstacle kind. The
	// face indices go through it too and not through ArrayFaceIndices, so do not assume that
	// class's element conversion here.
	const std::optional<ostrel::kernel::MovementContact> contact = ostrel::kernel::find_planar_movement_contact(faces, ostrel::kernel::to_float3(p_start),
			ostrel::kernel::to_float3(p_end), p_radius, ArrayObstacles<int64_t>(p_indices), ArrayObstacles<ostrel::kernel::ActorDisc>(p_actors),
			ArrayObstacles<ostrel::kernel::ItemBox>(p_items));
	return ostrel::kernel::movement_contact_result(p_start, p_end, p_radius, contact, p_actors);
}

int64_t OstrelCollisionKernel::planar_route_blocked_indexed(const Vector3 &p_start, const Vector3 &p_end, double p_radius) {
	const ostrel::kernel::Float3 start = ostrel::kernel::to_float3(p_start);
	const ostrel::kernel::Float3 end = ostrel::kernel::to_float3(p_end);
	// The finiteness test has to stand beside the comparison, since NaN <= 0.0 is false and would
	// pass it. A radius of exactly 0 is refused as well.
	if (!std::isfinite(p_radius) || p_radius <= 0.0 || !ostrel::kernel::is_finite(start) || !ostrel::kernel::is_finite(end)) {
		return -1;
	}
	const ostrel::kernel::StepBox box = ostrel::kernel::route_query_box(start, end, p_radius);
	const ostrel::kernel::CandidateFaces candidates = query_candidate_faces(box.minimum, box.maximum);
	// This asks whether there is a list, not whether it has elements. An empty list is a valid
	// answer and goes on to the face test, which yields 0 or 1; only a missing list yields -1.
	if (!candidates) {
		return -1;
	}
	return ostrel::kernel::faces_block_planar_route(faces, start, end, p_radius, *candidates) ? 1 : 0;
}

int64_t OstrelCollisionKernel::planar_walking_support_indexed(const Vector3 &p_start, const Vector3 &p_end, double p_radius) {
	const ostrel::kernel::Float3 start = ostrel::kernel::to_float3(p_start);
	const ostrel::kernel::Float3 end = ostrel::kernel::to_float3(p_end);
	if (!std::isfinite(p_radius) || p_radius <= 0.0 || !ostrel::kernel::is_finite(start) || !ostrel::kernel::is_finite(end)) {
		return -1;
	}
	// The walking test has its own query box. Do not share one candidate list between this test
	// and the route test: for the same step the two boxes may cover different cells.
	const ostrel::kernel::WalkQueryBox box = ostrel::kernel::walking_query_box(start, end, p_radius);
	const ostrel::kernel::CandidateFaces candidates = query_candidate_faces(box.minimum, box.maximum);
	if (!candidates) {
		return -1;
	}
	return ostrel::kernel::faces_support_planar_walk(faces, start, end, p_radius, *candidates) ? 1 : 0;
}

// Nothing is checked here and there is no refusal value, unlike in the indexed form: the answer of
// faces_support_planar_walk for an odd radius or point reaches the script as a plain bool.
bool OstrelCollisionKernel::walking_support(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices) const {
	return ostrel::kernel::faces_support_planar_walk(faces, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_end), p_radius, ostrel::kernel::ArrayFaceIndices(p_indices));
}

bool OstrelCollisionKernel::configure(const Array &p_faces) {
	// The candidate index names faces of the table it was loaded for: it must be loaded again.
	candidate_index.clear();
	// Cached lists come from the old index, so they go with it. Both are cleared before the load
	// starts, which means that a refused face Array also leaves the kernel without an index. The
	// item bounds stay, as they do not depend on faces.
	candidate_cache.clear();
	const ostrel::kernel::FaceKeys keys;
	// The table drives the loop and hands over each record to fill; returning false reports that
	// element as refused. The keys are captured by reference and shared by all elements, so they
	// are built once for the load.
	return faces.load(p_faces.size(), [&](int64_t p_index, ostrel::kernel::CollisionFace &r_face) {
		return ostrel::kernel::read_face_dictionary(p_faces[p_index], keys, r_face);
	});
}

Dictionary OstrelCollisionKernel::ray(const Vector3 &p_start, const Vector3 &p_end, const Array &p_indices) const {
	const ostrel::kernel::FaceHit hit = ostrel::kernel::cast_ray(faces, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_end), ostrel::kernel::ArrayFaceIndices(p_indices));
	// The hit carries only the face's index, point, normal and distance, so the table goes along
	// to give access to the rest of the face record. It must be the same table the ray was cast
	// against.
	return ostrel::kernel::ray_hit_result(faces, hit);
}

bool OstrelCollisionKernel::ray_blocked(const Vector3 &p_start, const Vector3 &p_end, const Array &p_indices) const {
	// Stops at the first listed face that is crossed, where ray has to test them all to find the
	// nearest. With indices [7, 3, 9] and face 3 in the way, face 9 is not tested.
	return ostrel::kernel::ray_is_blocked(faces, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_end), ostrel::kernel::ArrayFaceIndices(p_indices));
}

Dictionary OstrelCollisionKernel::sphere(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices) const {
	// List order settles ties differently than for rays. If faces 4 and 9, listed in that order,
	// are both met at distance 2.0, ray keeps 4, while two interior contacts of a sphere end with
	// 9, because a later one that is not farther replaces the earlier.
	const ostrel::kernel::SphereHit hit = ostrel::kernel::sweep_sphere(faces, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_end), p_radius, ostrel::kernel::ArrayFaceIndices(p_indices));
	return ostrel::kernel::sphere_hit_result(faces, hit);
}

int64_t OstrelCollisionKernel::navigation_segment_clear(int64_t p_width, int64_t p_height, const PackedInt32Array &p_terrain, const PackedInt32Array &p_objects, const Vector2 &p_origin, double p_cell_width, const Vector3 &p_start, const Vector3 &p_end) const {
	const ostrel::kernel::GridArguments grid = ostrel::kernel::grid_arguments(p_width, p_height, p_terrain, p_objects, p_origin, p_cell_width);
	// The result is passed on as its number, so the numeric values of the kernel's result are part
	// of the script contract and must not be reordered.
	return static_cast<int64_t>(ostrel::kernel::navigation_segment_clear(grid, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_end)));
}

Variant OstrelCollisionKernel::navigation_avoidance_cells(int64_t p_width, int64_t p_height, const Vector2 &p_origin, double p_step, double p_extent, const Vector3 &p_position) const {
	ostrel::kernel::AvoidanceSquare square;
	square.width = p_width;
	square.height = p_height;
	square.origin_x = p_origin.x;
	// The grid lies on the XZ plane, so the second component of the 2D origin is a world Z: an
	// origin of (10, -4) means x = 10 and z = -4.
	square.origin_z = p_origin.y;
	square.step = p_step;
	square.extent = p_extent;
	square.position = ostrel::kernel::to_float3(p_position);
	return ostrel::kernel::avoidance_cells_value(square);
}

Dictionary OstrelCollisionKernel::prepare_navigation_route(int64_t p_width, int64_t p_height, const PackedInt32Array &p_terrain, const PackedInt32Array &p_objects, const Vector2 &p_origin, double p_cell_width, const Array &p_cells, const Vector3 &p_start, const Vector3 &p_target) const {
	std::vector<ostrel::kernel::GridCell> cells;
	// The length is judged first, so that a route of an unaccepted length is turned away before
	// any of its elements is read and converted.
	if (!ostrel::kernel::route_length_accepted(p_cells.size()) || !ostrel::kernel::read_route_cells(p_cells, cells)) {
		return Dictionary();
	}
	const ostrel::kernel::GridArguments grid = ostrel::kernel::grid_arguments(p_width, p_height, p_terrain, p_objects, p_origin, p_cell_width);
	return ostrel::kernel::smoothed_route_dictionary(ostrel::kernel::smooth_navigation_route(grid, cells, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_target)));
}

Dictionary OstrelCollisionKernel::find_navigation_path(int64_t p_width, int64_t p_height, const PackedInt32Array &p_terrain, const PackedInt32Array &p_objects, const Vector2i &p_first, const Vector2i &p_goal, int64_t p_maximum_steps, bool p_unreachable) const {
	// The search starts and ends at cells and has no world positions, so the origin and cell width
	// are left at zero. Code reached from here must not divide by the cell width or convert cells
	// to world points.
	const ostrel::kernel::GridArguments grid = ostrel::kernel::grid_arguments(p_width, p_height, p_terrain, p_objects, Vector2(), 0.0);
	const ostrel::kernel::PathSearchQuery query{ ostrel::kernel::to_grid_cell(p_first), ostrel::kernel::to_grid_cell(p_goal), p_maximum_steps, p_unreachable };
	return ostrel::kernel::path_search_dictionary(ostrel::kernel::search_navigation_path(grid, query));
}

Variant OstrelCollisionKernel::item_candidates(const Array &p_entries, const Vector3 &p_minimum, const Vector3 &p_maximum) {
	const int64_t count = p_entries.size();
	// Records belong to positions, not to the entries themselves, and outlive the call. An entry
	// that moves to another position in the Array therefore meets the record of whatever stood
	// there before.
	entry_bounds.resize(static_cast<size_t>(count));
	const ostrel::kernel::ItemKeys keys{ collideable_key, geometry_key, position_key, basis_key, bounds_key };
	const ostrel::kernel::Float3 minimum = ostrel::kernel::to_float3(p_minimum);
	const ostrel::kernel::Float3 maximum = ostrel::kernel::to_float3(p_maximum);
	Array taken;
	for (int64_t j = 0; j < count; j++) {
		const Variant &element = p_entries[j];
		// An element of another type refuses the whole call, before it is known whether it would
		// take part: [item, 5] gives nil, not [item].
		if (element.get_type() != Variant::DICTIONARY) {
			return Variant();
		}
		const Dictionary entry = element;
		// Asked before the placement is read, so an entry that does not take part may have missing
		// or malformed placement values without spoiling the call. Its record is dropped, so
		// nothing stale is left at this position for a later call.
		if (!ostrel::kernel::item_takes_part(entry, keys)) {
			entry_bounds.forget(static_cast<size_t>(j));
			continue;
		}
		ostrel::kernel::ItemPlacement placement;
		if (!ostrel::kernel::read_item_placement(entry, keys, placement)) {
			return Variant();
		}
		if (ostrel::kernel::world_box_overlaps(entry_bounds.bounds_of(static_cast<size_t>(j), placement), minimum, maximum)) {
			taken.append(element);
		}
	}
	return taken;
}

bool OstrelCollisionKernel::configure_candidates(const Dictionary &p_buckets, const Vector3 &p_minimum, const Vector3 &p_maximum) {
	candidate_index.clear();
	candidate_cache.clear();
	const ostrel::kernel::Float3 minimum = ostrel::kernel::to_float3(p_minimum);
	const ostrel::kernel::Float3 maximum = ostrel::kernel::to_float3(p_maximum);
	if (!ostrel::kernel::is_finite(minimum) || !ostrel::kernel::is_finite(maximum)) {
		return false;
	}
	// Buckets go straight into the live index, so a refusal can come after some of them are
	// stored. The second clear removes that partial content; the bounds are set only once every
	// bucket has been read.
	if (!ostrel::kernel::read_candidate_buckets(p_buckets, candidate_index)) {
		candidate_index.clear();
		return false;
	}
	candidate_index.configure(minimum, maximum);
	return true;
}

Variant OstrelCollisionKernel::candidates(const Vector3 &p_minimum, const Vector3 &p_maximum) const {
	using Outcome = ostrel::kernel::CandidateBox::Outcome;
	const ostrel::kernel::CandidateBox box = ostrel::kernel::plan_candidate_box(candidate_index, faces.is_empty(), ostrel::kernel::to_float3(p_minimum), ostrel::kernel::to_float3(p_maximum));
	// The two early answers differ for the script: nil says that the question could not be
	// answered, an empty Array that no face is a candidate.
	if (box.outcome == Outcome::REFUSED) {
		return Variant();
	}
	if (box.outcome == Outcome::EMPTY) {
		return Array();
	}
	// A single cell skips collecting and sorting, so its order and repeats survive. A cell stored
	// as [5, 2, 5] comes back like that; a box that also covers a cell with [2, 9] gives [2, 5,
	// 9].
	if (box.cells.is_single_cell()) {
		return ostrel::kernel::face_index_array(candidate_index.cell_faces(box.cells.x0, box.cells.z0));
	}
	std::vector<int64_t> collected;
	ostrel::kernel::collect_candidate_faces(candidate_index, box.cells, collected);
	return ostrel::kernel::face_index_array(collected);
}

Dictionary OstrelCollisionKernel::candidate_index_stats() const {
	Dictionary stats;
	// Variant integers are signed 64-bit, hence the casts. Scripts read these figures by key, so
	// the key names are part of the API.
	stats["buckets"] = static_cast<int64_t>(candidate_index.bucket_count());
	stats["indices"] = static_cast<int64_t>(candidate_index.stored_index_count());
	stats["index_vector_capacity_bytes"] = static_cast<int64_t>(candidate_index.stored_index_capacity_bytes());
	return stats;
}

// Passes the cache for writing, which is why the indexed queries cannot be const. The free
// function sees only whether the face table is empty, not its size, so the returned indices are
// not checked against it.
ostrel::kernel::CandidateFaces OstrelCollisionKernel::query_candidate_faces(ostrel::kernel::Float3 p_minimum, ostrel::kernel::Float3 p_maximum) {
	return ostrel::kernel::query_candidate_faces(candidate_index, candidate_cache, faces.is_empty(), p_minimum, p_maximum);
}

} // namespace godot
