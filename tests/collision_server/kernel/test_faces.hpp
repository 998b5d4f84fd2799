#pragma once

// Faces for the kernel's tests and benchmarks, built the way the game's scripts build them: the
// normal is the unit normal of (b - a) x (c - a), the box is the vertices' box, and the inside
// test measures the point's barycentric coordinates s along b - a and t along c - a scaled by
// twice the area: inside_cross = normal x (b - a), inside_edge = c - a, inside_det = |(b - a) x (c - a)|.

#include "kernel/collision_face.hpp"
#include "kernel/face_table.hpp"
#include "kernel/float3.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kernel_test {

using ostrel::kernel::CollisionFace;
using ostrel::kernel::FaceColor;
using ostrel::kernel::Float3;

// The face's box as the scripts supply it: the box of its three vertices.
inline void set_box_of_vertices(CollisionFace &r_face) {
	const Float3 a = r_face.a;
	const Float3 b = r_face.b;
	const Float3 c = r_face.c;
	r_face.minimum = { std::min({ a.x, b.x, c.x }), std::min({ a.y, b.y, c.y }), std::min({ a.z, b.z, c.z }) };
	r_face.maximum = { std::max({ a.x, b.x, c.x }), std::max({ a.y, b.y, c.y }), std::max({ a.z, b.z, c.z }) };
}

inline CollisionFace make_face(Float3 p_a, Float3 p_b, Float3 p_c, int64_t p_material = 7, FaceColor p_color = { 0.25f, 0.5f, 0.75f, 1.0f }) {
	const Float3 e1{ p_b.x - p_a.x, p_b.y - p_a.y, p_b.z - p_a.z };
	const Float3 e2{ p_c.x - p_a.x, p_c.y - p_a.y, p_c.z - p_a.z };
	const double nx = double(e1.y) * e2.z - double(e1.z) * e2.y;
	const double ny = double(e1.z) * e2.x - double(e1.x) * e2.z;
	const double nz = double(e1.x) * e2.y - double(e1.y) * e2.x;
	const double area2 = std::sqrt(nx * nx + ny * ny + nz * nz);
	CollisionFace face;
	face.a = p_a;
	face.b = p_b;
	face.c = p_c;
	face.normal = { float(nx / area2), float(ny / area2), float(nz / area2) };
	set_box_of_vertices(face);
	const Float3 n = face.normal;
	face.inside_cross = { n.y * e1.z - n.z * e1.y, n.z * e1.x - n.x * e1.z, n.x * e1.y - n.y * e1.x };
	face.inside_edge = e2;
	face.inside_det = area2;
	face.material = p_material;
	face.color = p_color;
	return face;
}

// An upward-facing floor triangle at height p_y covering x, z in [-10, 30] with (0, 0) well inside.
inline CollisionFace floor_face(float p_y = 0.0f, int64_t p_material = 7) {
	return make_face({ -10.0f, p_y, -10.0f }, { -10.0f, p_y, 30.0f }, { 30.0f, p_y, -10.0f }, p_material);
}

// The same floor at y = 0 with a box reaching from y = -1 to y = 1: queries that end near the plane
// pass its box test, so the side and segment rules alone decide.
inline CollisionFace floor_face_with_tall_box(int64_t p_material) {
	CollisionFace face = floor_face(0.0f, p_material);
	face.minimum.y = -1.0f;
	face.maximum.y = 1.0f;
	return face;
}

inline ostrel::kernel::FaceTable make_table(const std::vector<CollisionFace> &p_faces) {
	ostrel::kernel::FaceTable table;
	table.load(static_cast<int64_t>(p_faces.size()), [&](int64_t p_index, CollisionFace &r_face) {
		r_face = p_faces[static_cast<size_t>(p_index)];
		return true;
	});
	return table;
}

} // namespace kernel_test
