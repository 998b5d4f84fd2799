#include "collision_kernel.hpp"

#include "engine_values.hpp"
#include "face_dictionary.hpp"
#include "face_queries.hpp"
#include "hit_result.hpp"

#include <godot_cpp/core/class_db.hpp>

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
	ClassDB::bind_method(D_METHOD("configure", "faces"), &OstrelCollisionKernel::configure);
	ClassDB::bind_method(D_METHOD("ray", "start", "end", "indices"), &OstrelCollisionKernel::ray);
	ClassDB::bind_method(D_METHOD("ray_blocked", "start", "end", "indices"), &OstrelCollisionKernel::ray_blocked);
	ClassDB::bind_method(D_METHOD("sphere", "start", "end", "radius", "indices"), &OstrelCollisionKernel::sphere);
}

bool OstrelCollisionKernel::configure(const Array &p_faces) {
	const ostrel::kernel::FaceKeys keys;
	return faces.load(p_faces.size(), [&](int64_t p_index, ostrel::kernel::CollisionFace &r_face) {
		return ostrel::kernel::read_face_dictionary(p_faces[p_index], keys, r_face);
	});
}

Dictionary OstrelCollisionKernel::ray(const Vector3 &p_start, const Vector3 &p_end, const Array &p_indices) const {
	const ostrel::kernel::FaceHit hit = ostrel::kernel::cast_ray(faces, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_end), ostrel::kernel::ArrayFaceIndices(p_indices));
	return ostrel::kernel::ray_hit_result(faces, hit);
}

bool OstrelCollisionKernel::ray_blocked(const Vector3 &p_start, const Vector3 &p_end, const Array &p_indices) const {
	return ostrel::kernel::ray_is_blocked(faces, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_end), ostrel::kernel::ArrayFaceIndices(p_indices));
}

Dictionary OstrelCollisionKernel::sphere(const Vector3 &p_start, const Vector3 &p_end, double p_radius, const Array &p_indices) const {
	const ostrel::kernel::SphereHit hit = ostrel::kernel::sweep_sphere(faces, ostrel::kernel::to_float3(p_start), ostrel::kernel::to_float3(p_end), p_radius, ostrel::kernel::ArrayFaceIndices(p_indices));
	return ostrel::kernel::sphere_hit_result(faces, hit);
}

} // namespace godot
