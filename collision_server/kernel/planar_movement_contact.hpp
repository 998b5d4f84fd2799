#pragma once

// Where an actor's disc, moving one step on the XZ plane, first touches another actor, an item box
// or a wall face.
//
// Actors are discs, items are boxes of which only the XZ rectangle counts, and walls are listed
// faces within the step's height band, met through their edges. The earliest contact wins; on equal
// t the one found first stays, searching actors, then items, then faces, each in list order. Any
// malformed obstacle refuses the whole call, and so does a value that overflows in a contact test.

#include "collision_face.hpp"
#include "face_table.hpp"
#include "float3.hpp"
#include "moving_disc.hpp"
#include "planar_step.hpp"
#include "planar_vector.hpp"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>

namespace ostrel::kernel {

// Another actor: a disc at a position; only X and Z of the position count.
struct ActorDisc {
	Float3 position;
	double radius = 0.0;
};

// An item box; only its XZ rectangle, from position to position + size, counts.
struct ItemBox {
	Float3 position;
	Float3 size;
};

// A script's list of obstacles of type T: read() answers false for an element of the wrong shape.
template <typename L, typename T>
concept ObstacleList = requires(const L &p_list, int64_t p_position, T &r_value) {
	{ p_list.size() } -> std::convertible_to<int64_t>;
	{ p_list.read(p_position, r_value) } -> std::convertible_to<bool>;
};

struct MovementContact {
	bool found = false;
	double t = 0.0;
	PlanarVector normal; // from the obstacle toward the centre
	int64_t material = 0; // MATERIAL_ACTOR or MATERIAL_WALL
	int64_t actor = -1; // the position of the actor touched in its list; -1 for items and faces
};

// The mover at its contact: its centre, the point of its rim that touches, and how far it went.
struct MovementContactPoint {
	Float3 centre;
	Float3 rim;
	double distance = 0.0;
};

namespace detail {

class PlanarMovementSearch {
public:
	PlanarMovementSearch(Float3 p_start, Float3 p_end, double p_radius) :
			sweep{ planar(p_start), planar(p_end) - planar(p_start), p_radius },
			reach(sweep),
			band(p_start, p_end, static_cast<float>(p_radius)) {}

	bool test_actor(int64_t p_position, const ActorDisc &p_actor) {
		if (!is_finite(p_actor.position) || !std::isfinite(p_actor.radius)) {
			return false;
		}
		take(disc_contact_with_point(sweep, planar(p_actor.position), sweep.radius + p_actor.radius), MATERIAL_ACTOR, p_position);
		return true;
	}

	bool test_item(const ItemBox &p_item) {
		const Float3 far_corner = p_item.position + p_item.size;
		if (!is_finite(p_item.position) || !is_finite(far_corner)) {
			return false;
		}
		const float x0 = p_item.position.x;
		const float z0 = p_item.position.z;
		const float x1 = far_corner.x;
		const float z1 = far_corner.z;
		if (reach.excludes_rectangle({ x0, z0 }, { x1, z1 })) {
			return true;
		}
		const PlanarVector corners[5] = { { x0, z0 }, { x1, z0 }, { x1, z1 }, { x0, z1 }, { x0, z0 } };
		for (int k = 0; k < 4; k++) {
			take_edge(corners[k], corners[k + 1]);
		}
		return true;
	}

	void test_face(const CollisionFace &p_face) {
		if (!band.holds(p_face) || !is_planar_wall(p_face) || reach.excludes_triangle(planar(p_face.a), planar(p_face.b), planar(p_face.c))) {
			return;
		}
		visit_wall_edges(p_face, [&](PlanarVector p_a, PlanarVector p_b) {
			take_edge(p_a, p_b);
			return false;
		});
	}

	// Empty when a contact test met a value that is not finite.
	std::optional<MovementContact> result() const {
		if (!sweep.all_finite) {
			return std::nullopt;
		}
		return best;
	}

private:
	// Item and face edges: wall contacts.
	void take_edge(PlanarVector p_a, PlanarVector p_b) { take(disc_contact_with_edge(sweep, p_a, p_b), MATERIAL_WALL, -1); }

	// A contact replaces the best only when strictly earlier.
	void take(const DiscContact &p_contact, int64_t p_material, int64_t p_actor) {
		if (p_contact.hit && (!best.found || best.t > p_contact.t)) {
			best = { true, p_contact.t, p_contact.normal, p_material, p_actor };
		}
	}

	PlanarSweep sweep;
	DiscReach reach;
	HeightBand band;
	MovementContact best;
};

} // namespace detail

// The earliest contact of the disc of p_radius moving from p_start to p_end, found false when
// nothing is touched; empty when the call is refused: an unmeasurable step, a malformed or
// non-finite actor or item, a face index that is not an integer or names no face, or a value that
// overflows in a contact test.
template <ObstacleList<int64_t> FaceIndices, ObstacleList<ActorDisc> Actors, ObstacleList<ItemBox> Items>
std::optional<MovementContact> find_planar_movement_contact(const FaceTable &p_faces, Float3 p_start, Float3 p_end, double p_radius,
		const FaceIndices &p_indices, const Actors &p_actors, const Items &p_items) {
	if (!planar_step_is_measurable(p_start, p_end, p_radius)) {
		return std::nullopt;
	}
	detail::PlanarMovementSearch search(p_start, p_end, p_radius);
	for (int64_t position = 0, count = p_actors.size(); position < count; position++) {
		ActorDisc actor;
		if (!p_actors.read(position, actor) || !search.test_actor(position, actor)) {
			return std::nullopt;
		}
	}
	for (int64_t position = 0, count = p_items.size(); position < count; position++) {
		ItemBox item;
		if (!p_items.read(position, item) || !search.test_item(item)) {
			return std::nullopt;
		}
	}
	for (int64_t position = 0, count = p_indices.size(); position < count; position++) {
		int64_t index = -1;
		if (!p_indices.read(position, index) || !p_faces.contains(index)) {
			return std::nullopt;
		}
		search.test_face(p_faces[index]);
	}
	return search.result();
}

// Where the mover is at p_contact: the centre start + (end - start) * t with t as a float, the rim
// point one radius from it against the normal, and the distance from start, all in float.
inline MovementContactPoint movement_contact_point(Float3 p_start, Float3 p_end, double p_radius, const MovementContact &p_contact) {
	const Float3 centre = p_start + (p_end - p_start) * static_cast<float>(p_contact.t);
	const Float3 normal{ p_contact.normal.x, 0.0f, p_contact.normal.z };
	return { centre, centre - normal * static_cast<float>(p_radius), static_cast<double>(length(centre - p_start)) };
}

} // namespace ostrel::kernel
