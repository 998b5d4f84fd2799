#pragma once

// The outline of a face on the XZ plane as three edge lines (a->b, b->c, c->a), built once per face
// record on first use and kept in the record until the face table is loaded again.

#include "collision_face.hpp"
#include "face_plane_height.hpp"
#include "float3.hpp"

#include <cmath>

namespace ostrel::kernel {

// The line of the edge from p_a to p_b: normal (-e.z, e.x) / L and offset (A.x e.z - A.z e.x) / L,
// each computed in double and rounded to single precision, with e = B - A in X and Z and L its
// single-precision length. False for an edge of length at most 1e-6.
inline bool build_xz_edge_line(Float3 p_a, Float3 p_b, XzEdgeLine &r_line) {
	const float ex = p_b.x - p_a.x;
	const float ez = p_b.z - p_a.z;
	const double length = double(std::sqrt(ex * ex + ez * ez));
	if (length <= 1e-6) {
		return false;
	}
	r_line.normal_x = float(-double(ez) / length);
	r_line.normal_z = float(double(ex) / length);
	r_line.offset = float((double(p_a.x) * double(ez) - double(p_a.z) * double(ex)) / length);
	return true;
}

// The signed distance of a point from the line, positive on the side the normal points to.
inline float xz_line_value(const XzEdgeLine &p_line, Float3 p_point) {
	return (p_point.x * p_line.normal_x + p_point.z * p_line.normal_z) + p_line.offset;
}

// Builds the face's edge lines on its first call. A face with an edge too short for a line is
// never inside, for every later call too.
inline void ensure_xz_edge_lines(CollisionFace &r_face) {
	if (r_face.xz_edge_lines_computed) {
		return;
	}
	r_face.xz_edge_lines_computed = true;
	const Float3 from[3] = { r_face.a, r_face.b, r_face.c };
	const Float3 to[3] = { r_face.b, r_face.c, r_face.a };
	for (int edge = 0; edge < 3; edge++) {
		if (!build_xz_edge_line(from[edge], to[edge], r_face.xz_edge_lines[edge])) {
			return;
		}
	}
	r_face.xz_edge_lines_valid = true;
}

// Whether both points lie at least p_margin inside all three edge lines of the face (only X and Z
// count). A face wound clockwise on the XZ plane contains no point.
inline bool segment_inside_face_xz(CollisionFace &r_face, Float3 p_p, Float3 p_q, double p_margin) {
	ensure_xz_edge_lines(r_face);
	if (!r_face.xz_edge_lines_valid) {
		return false;
	}
	for (const XzEdgeLine &line : r_face.xz_edge_lines) {
		if (p_margin > double(xz_line_value(line, p_p)) || p_margin > double(xz_line_value(line, p_q))) {
			return false;
		}
	}
	return true;
}

// The height of the face's plane under the point, plus p_offset, in double.
inline double face_height_at(const CollisionFace &p_face, Float3 p_point, double p_offset) {
	return face_plane_height(p_face, p_point) + p_offset;
}

} // namespace ostrel::kernel
