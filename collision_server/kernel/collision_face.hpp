#pragma once

// One loaded triangle of the kernel's face table, and the material codes the kernel knows.

#include "float3.hpp"

#include <cstdint>

namespace ostrel::kernel {

// A wall face or item box: always blocks planar movement, never supports walking.
inline constexpr int64_t MATERIAL_WALL = 1000;
// An actor, as reported by planar movement contacts.
inline constexpr int64_t MATERIAL_ACTOR = 2000;

struct FaceColor {
	float r = 0.0f;
	float g = 0.0f;
	float b = 0.0f;
	float a = 1.0f;
};

// A face edge as a line on the horizontal XZ plane: the line value of a point P is
// (P.x * normal_x + P.z * normal_z) + offset.
struct XzEdgeLine {
	float normal_x = 0.0f;
	float normal_z = 0.0f;
	float offset = 0.0f;
};

// Everything here is as the script supplied it: the kernel never normalises the normal and never
// recomputes the box from the vertices. The box comes first so that the per-face rejection test of
// every query reads only the start of the record.
struct CollisionFace {
	Float3 minimum;
	Float3 maximum;
	Float3 a;
	Float3 b;
	Float3 c;
	// Points to the front side of the face.
	Float3 normal;
	// The three values of the inside test of a point in the face plane.
	Float3 inside_edge;
	Float3 inside_cross;
	double inside_det = 0.0;
	int64_t material = 0;
	FaceColor color;
	// Lazily computed outline of the face on the XZ plane, edges a->b, b->c, c->a.
	XzEdgeLine xz_edge_lines[3];
	bool xz_edge_lines_computed = false;
	bool xz_edge_lines_valid = false;

	void clear_xz_edge_lines() {
		for (XzEdgeLine &line : xz_edge_lines) {
			line = {};
		}
		xz_edge_lines_computed = false;
		xz_edge_lines_valid = false;
	}
};

// A face is loadable when every vector component and the inside-test bound are finite.
inline bool face_values_are_finite(const CollisionFace &p_face) {
	return is_finite(p_face.a) && is_finite(p_face.b) && is_finite(p_face.c) && is_finite(p_face.normal) &&
			is_finite(p_face.minimum) && is_finite(p_face.maximum) && is_finite(p_face.inside_edge) &&
			is_finite(p_face.inside_cross) && std::isfinite(p_face.inside_det);
}

} // namespace ostrel::kernel
