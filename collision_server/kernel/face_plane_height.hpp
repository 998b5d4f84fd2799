#pragma once

// The height of a face's plane under a point of the XZ plane.

#include "collision_face.hpp"
#include "float3.hpp"

namespace ostrel::kernel {

// a.y - ((P.z - a.z) * normal.z + (P.x - a.x) * normal.x) / normal.y, in double from the
// single-precision values. Infinite or NaN for a vertical face.
inline double face_plane_height(const CollisionFace &p_face, Float3 p_point) {
	const double along_z = (double(p_point.z) - double(p_face.a.z)) * double(p_face.normal.z);
	const double along_x = (double(p_point.x) - double(p_face.a.x)) * double(p_face.normal.x);
	return double(p_face.a.y) - (along_z + along_x) / double(p_face.normal.y);
}

} // namespace ostrel::kernel
