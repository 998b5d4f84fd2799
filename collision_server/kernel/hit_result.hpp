#pragma once

// The hit Dictionary of the ray and sphere queries.

#include "collision_face.hpp"
#include "face_queries.hpp"

#include <godot_cpp/variant/dictionary.hpp>

#include <cstdint>

namespace ostrel::kernel {

// The hit Dictionary's keys are built once when the library is loaded and released when it is
// unloaded (engine values must not outlive the engine).
void load_hit_keys();
void release_hit_keys();

// {"position", "normal", "material", "face", "distance", "color"} in this order; the material and
// colour are the face's own.
godot::Dictionary make_hit_result(const CollisionFace &p_face, int64_t p_index, Float3 p_position, Float3 p_normal, double p_distance);

// The ray's hit Dictionary, or an empty one when nothing was hit.
godot::Dictionary ray_hit_result(const FaceTable &p_faces, const FaceHit &p_hit);

// The hit Dictionary followed by "final", the sphere's centre at contact; empty without a contact.
godot::Dictionary sphere_hit_result(const FaceTable &p_faces, const SphereHit &p_hit);

} // namespace ostrel::kernel
