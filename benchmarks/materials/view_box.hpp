#pragma once

// The view the projection pass benchmarks cull against: the six faces of the cube |x|, |y|, |z|
// at most 100, normals outward, as a script's plane list.

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/plane.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace materials_benchmark {

inline godot::Array view_box_planes() {
	godot::Array planes;
	for (int axis = 0; axis < 3; axis++) {
		for (float sign : { 1.0f, -1.0f }) {
			godot::Vector3 normal;
			normal[axis] = sign;
			planes.append(godot::Plane(normal, 100));
		}
	}
	return planes;
}

} // namespace materials_benchmark
