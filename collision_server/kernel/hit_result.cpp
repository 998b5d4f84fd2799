#include "hit_result.hpp"

#include "engine_values.hpp"

#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel::kernel {

godot::Dictionary make_hit_result(const CollisionFace &p_face, int64_t p_index, Float3 p_position, Float3 p_normal, double p_distance) {
	godot::Dictionary result;
	result["position"] = to_vector3(p_position);
	result["normal"] = to_vector3(p_normal);
	result["material"] = p_face.material;
	result["face"] = p_index;
	result["distance"] = p_distance;
	result["color"] = godot::Color(p_face.color.r, p_face.color.g, p_face.color.b, p_face.color.a);
	return result;
}

godot::Dictionary ray_hit_result(const FaceTable &p_faces, const FaceHit &p_hit) {
	if (!p_hit.found()) {
		return {};
	}
	return make_hit_result(p_faces[p_hit.face], p_hit.face, p_hit.position, p_hit.normal, p_hit.distance);
}

godot::Dictionary sphere_hit_result(const FaceTable &p_faces, const SphereHit &p_hit) {
	if (!p_hit.found()) {
		return {};
	}
	godot::Dictionary result = make_hit_result(p_faces[p_hit.face], p_hit.face, p_hit.position, p_hit.normal, p_hit.distance);
	result["final"] = to_vector3(p_hit.final_centre);
	return result;
}

} // namespace ostrel::kernel
