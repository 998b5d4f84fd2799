#pragma once

// Floor faces as the scripts build them for the planar tests: wound counter-clockwise on the XZ
// plane (seen from above, X right and Z up), with an upward unit normal and the inside test
// measuring s along b - a and t along c - a: inside_edge = b - a, inside_cross = normal x (c - a),
// inside_det = |(b - a) x (c - a)|.

#include "test_faces.hpp"

#include "kernel/collision_face.hpp"
#include "kernel/float3.hpp"

#include <cmath>
#include <cstdint>

namespace kernel_test {

inline ostrel::kernel::CollisionFace xz_floor_face(ostrel::kernel::Float3 p_a, ostrel::kernel::Float3 p_b, ostrel::kernel::Float3 p_c, int64_t p_material = 7) {
	using ostrel::kernel::Float3;
	const Float3 e1 = p_b - p_a;
	const Float3 e2 = p_c - p_a;
	// (c - a) x (b - a) points up for a counter-clockwise outline.
	const double nx = double(e2.y) * e1.z - double(e2.z) * e1.y;
	const double ny = double(e2.z) * e1.x - double(e2.x) * e1.z;
	const double nz = double(e2.x) * e1.y - double(e2.y) * e1.x;
	const double area2 = std::sqrt(nx * nx + ny * ny + nz * nz);
	ostrel::kernel::CollisionFace face;
	face.a = p_a;
	face.b = p_b;
	face.c = p_c;
	face.normal = { float(nx / area2), float(ny / area2), float(nz / area2) };
	set_box_of_vertices(face);
	face.inside_edge = e1;
	face.inside_cross = ostrel::kernel::cross(face.normal, e2);
	face.inside_det = area2;
	face.material = p_material;
	return face;
}

} // namespace kernel_test
