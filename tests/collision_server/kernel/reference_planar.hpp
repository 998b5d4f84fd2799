/*
 * Sweeps a disc from s to e in the x-z plane and tests it against wall edges, actors and boxes.
 * Height serves to pick the faces that count as walls and to work out the final centre and
 * distance. One query stops at the first blocking edge, the other keeps the earliest contact of
 * all obstacles. Both check that the step can be measured before they build the sweep. The contact
 * functions clear the sweep's finite flag on overflow, so the movement query passes one sweep
 * through all of them and reads the flag at the end.
 */
#pragma once

// An independent reference of planar route blocking and planar movement contact over plain
// scenes, written straight from the rules on top of reference_discs.hpp.

#include "reference_discs.hpp"

#include "kernel/collision_face.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

inline bool finite3(Float3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Steps that cannot be measured: non-finite points or motion, a radius that is negative or not
// finite (also as a float).
inline bool measurable(Float3 s, Float3 e, double r) {
	// Finite ends can still have an infinite difference, such as 3e38 and -3e38, and a radius of
	// 1e39 is finite as a double but not as a float.
	return finite3(s) && finite3(e) && std::isfinite(sub(e.x, s.x)) && std::isfinite(sub(e.z, s.z)) &&
			std::isfinite(static_cast<float>(r)) && std::isfinite(r) && r >= 0;
}

inline Sweep step_sweep(Float3 s, Float3 e, double r) {
	return { { s.x, s.z }, { sub(e.x, s.x), sub(e.z, s.z) }, r, true };
}

// The faces of the step's height band that count as walls, and their edges long enough to meet.
inline bool wall_in_band(const CollisionFace &f, Float3 s, Float3 e, double r) {
	const float rf = static_cast<float>(r);
	const float lo = sub(std::min(s.y, e.y), rf);
	const float hi = add(std::max(s.y, e.y), rf);
	// The limits differ on purpose of the comparison: with y = 1 and r = 0.5 a face whose top is
	// at 0.5 is left out, while one whose bottom is exactly at 1.5 still counts.
	if (double(lo) + 1e-4 > double(f.maximum.y) || f.minimum.y > hi) {
		return false;
	}
	// Faces tilted towards floor or ceiling are not walls unless their material is 1000: a
	// normal.y of 0.3 passes only with that material.
	return !(std::fabs(double(f.normal.y)) > 0.2 && f.material != 1000);
}

inline bool edge_long_enough(Planar a, Planar b) {
	const Planar e = psub(b, a);
	// The limit applies to the squared length seen from above, so edges up to 0.001 long,
	// including upright ones, drop out.
	return double(pdot(e, e)) > 1e-6;
}

// The Array form's answer; unmeasurable steps count as blocked.
inline bool route_blocked(const std::vector<CollisionFace> &faces, Float3 s, Float3 e, double r, const std::vector<int64_t> &indices) {
	if (!measurable(s, e, r)) {
		return true;
	}
	const Sweep sweep = step_sweep(s, e, r);
	for (int64_t i : indices) {
		// Indices outside the list are skipped here, whereas the movement query refuses the whole
		// step.
		if (i < 0 || i >= int64_t(faces.size()) || !wall_in_band(faces[i], s, e, r)) {
			continue;
		}
		const CollisionFace &f = faces[i];
		const Planar v[3] = { { f.a.x, f.a.z }, { f.b.x, f.b.z }, { f.c.x, f.c.z } };
		for (int k = 0; k < 3; k++) {
			if (edge_long_enough(v[k], v[(k + 1) % 3]) && crosses(sweep, v[k], v[(k + 1) % 3])) {
				return true;
			}
		}
	}
	return false;
}

struct Actor {
	Float3 position;
	double radius = 0.0;
};

struct Item {
	Float3 position;
	Float3 size;
};

// When refused or not found, the contact fields keep their defaults. The value t is the fraction
// of the step, and actor stays -1 for boxes and faces.
struct Movement {
	bool refused = false;
	bool found = false;
	double t = 0.0;
	Planar n;
	int64_t material = 0;
	int64_t actor = -1;
	Float3 final_centre;
	Float3 position;
	double distance = 0.0;
};

// Movement contact over well-formed obstacle lists; face indices must name faces.
inline Movement movement(const std::vector<CollisionFace> &faces, Float3 s, Float3 e, double r, const std::vector<int64_t> &indices,
		const std::vector<Actor> &actors, const std::vector<Item> &items) {
	Movement m;
	if (!measurable(s, e, r)) {
		m.refused = true;
		return m;
	}
	Sweep sweep = step_sweep(s, e, r);
	auto take = [&](const Contact &c, int64_t material, int64_t actor) {
		// Only a strictly earlier contact replaces the kept one, so a tie goes to actors before
		// items and items before faces.
		if (c.hit && (!m.found || m.t > c.t)) {
			m.found = true;
			m.t = c.t;
			m.n = c.n;
			m.material = material;
			m.actor = actor;
		}
	};
	for (size_t i = 0; i < actors.size(); i++) {
		if (!finite3(actors[i].position) || !std::isfinite(actors[i].radius)) {
			m.refused = true;
			return m;
		}
		// Adding the radii reduces the actor to a point: 0.5 against 0.3 touches when the centres
		// are 0.8 apart.
		take(point_contact(sweep, { actors[i].position.x, actors[i].position.z }, r + actors[i].radius), 2000, int64_t(i));
	}
	for (const Item &item : items) {
		const Float3 end{ add(item.position.x, item.size.x), add(item.position.y, item.size.y), add(item.position.z, item.size.z) };
		if (!finite3(item.position) || !finite3(end)) {
			m.refused = true;
			return m;
		}
		// The corners go round the rectangle, so each one and the next form a side.
		const Planar c[4] = { { item.position.x, item.position.z }, { end.x, item.position.z }, { end.x, end.z }, { item.position.x, end.z } };
		for (int k = 0; k < 4; k++) {
			take(edge_contact(sweep, c[k], c[(k + 1) % 4]), 1000, -1);
		}
	}
	for (int64_t i : indices) {
		if (i < 0 || i >= int64_t(faces.size())) {
			m.refused = true;
			return m;
		}
		if (!wall_in_band(faces[i], s, e, r)) {
			continue;
		}
		const CollisionFace &f = faces[i];
		const Planar v[3] = { { f.a.x, f.a.z }, { f.b.x, f.b.z }, { f.c.x, f.c.z } };
		for (int k = 0; k < 3; k++) {
			if (edge_long_enough(v[k], v[(k + 1) % 3])) {
				take(edge_contact(sweep, v[k], v[(k + 1) % 3]), 1000, -1);
			}
		}
	}
	// Reset as a whole, so that a contact found before the overflow does not leak into a refused
	// result.
	if (!sweep.finite) {
		m = {};
		m.refused = true;
		return m;
	}
	if (m.found) {
		const float tf = static_cast<float>(m.t);
		const float rf = static_cast<float>(r);
		m.final_centre = { add(s.x, mul(sub(e.x, s.x), tf)), add(s.y, mul(sub(e.y, s.y), tf)), add(s.z, mul(sub(e.z, s.z), tf)) };
		// Goes back from the centre by the moving disc's own radius, also for an actor, so the
		// point lies on the disc's rim at the centre's height.
		m.position = { sub(m.final_centre.x, mul(m.n.x, rf)), sub(m.final_centre.y, mul(0.0f, rf)), sub(m.final_centre.z, mul(m.n.z, rf)) };
		m.distance = vdistance(m.final_centre, s);
	}
	return m;
}

} // namespace reference
