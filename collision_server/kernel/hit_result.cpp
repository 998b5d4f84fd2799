/*
 * Turns a ray or sphere hit into a Godot Dictionary. Both kinds go through one fill step, which
 * joins the contact values with the struck face's material and colour; a sphere hit then adds its
 * centre. The keys come from one shared set that exists between load_hit_keys and
 * release_hit_keys, and outside that span each call builds its own.
 */
#include "hit_result.hpp"

#include "engine_values.hpp"

#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel::kernel {

namespace {

// The hit Dictionary's keys as engine values, so that a hit builds no String.
struct HitKeys {
	const godot::Variant position{ "position" };
	const godot::Variant normal{ "normal" };
	const godot::Variant material{ "material" };
	const godot::Variant face{ "face" };
	const godot::Variant distance{ "distance" };
	const godot::Variant color{ "color" };
	const godot::Variant final_centre{ "final" };
};

// A pointer rather than a static object, so that no engine value is constructed or destroyed
// during static initialisation or exit.
HitKeys *loaded_keys = nullptr;

// The loaded keys; before the library is loaded (plain tests) keys made for the one call.
template <typename Build>
godot::Dictionary with_hit_keys(Build &&p_build) {
	if (loaded_keys != nullptr) {
		return p_build(*loaded_keys);
	}
	const HitKeys keys{};
	return p_build(keys);
}

// A Dictionary keeps insertion order, so the order of these assignments is the key order a script
// sees.
void fill_hit_result(godot::Dictionary &r_result, const HitKeys &p_keys, const CollisionFace &p_face, int64_t p_index, Float3 p_position, Float3 p_normal, double p_distance) {
	r_result[p_keys.position] = to_vector3(p_position);
	r_result[p_keys.normal] = to_vector3(p_normal);
	r_result[p_keys.material] = p_face.material;
	r_result[p_keys.face] = p_index;
	r_result[p_keys.distance] = p_distance;
	r_result[p_keys.color] = godot::Color(p_face.color.r, p_face.color.g, p_face.color.b, p_face.color.a);
}

} // namespace

void load_hit_keys() {
	if (loaded_keys == nullptr) {
		loaded_keys = new HitKeys;
	}
}

void release_hit_keys() {
	delete loaded_keys;
	// Null again, so that a later hit falls back to per-call keys and a later load builds a new
	// set.
	loaded_keys = nullptr;
}

godot::Dictionary make_hit_result(const CollisionFace &p_face, int64_t p_index, Float3 p_position, Float3 p_normal, double p_distance) {
	return with_hit_keys([&](const HitKeys &p_keys) {
		godot::Dictionary result;
		fill_hit_result(result, p_keys, p_face, p_index, p_position, p_normal, p_distance);
		return result;
	});
}

godot::Dictionary ray_hit_result(const FaceTable &p_faces, const FaceHit &p_hit) {
	// Tested before the face is read, because the table's index operator does no bounds check.
	if (!p_hit.found()) {
		return {};
	}
	return make_hit_result(p_faces[p_hit.face], p_hit.face, p_hit.position, p_hit.normal, p_hit.distance);
}

godot::Dictionary sphere_hit_result(const FaceTable &p_faces, const SphereHit &p_hit) {
	if (!p_hit.found()) {
		return {};
	}
	return with_hit_keys([&](const HitKeys &p_keys) {
		godot::Dictionary result;
		fill_hit_result(result, p_keys, p_faces[p_hit.face], p_hit.face, p_hit.position, p_hit.normal, p_hit.distance);
		result[p_keys.final_centre] = to_vector3(p_hit.final_centre);
		return result;
	});
}

} // namespace ostrel::kernel
