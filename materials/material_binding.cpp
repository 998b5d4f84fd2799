#include "material_binding.hpp"

#include "alpha_composition.hpp"
#include "character_resources.hpp"
#include "instance_parameter_binding.hpp"
#include "material_walk.hpp"

#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/core/memory.hpp>

using namespace godot;

namespace ostrel {

void OstrelMaterialBinding::_bind_methods() {
	ClassDB::bind_method(D_METHOD("compose_rgba8_alpha", "image", "mask", "pixel_count", "mask_stride", "green_offset"), &OstrelMaterialBinding::compose_rgba8_alpha);
	ClassDB::bind_method(D_METHOD("regenerate_character_resources", "core", "delta", "town"), &OstrelMaterialBinding::regenerate_character_resources);
	ClassDB::bind_method(D_METHOD("try_bind", "node", "bound", "actor", "local", "band", "ambient", "debug_unlit"), &OstrelMaterialBinding::try_bind);
	ClassDB::bind_method(D_METHOD("begin_walk", "plan", "bound", "actor", "local", "band", "visible_only", "ambient", "debug_unlit"), &OstrelMaterialBinding::begin_walk);
}

PackedByteArray OstrelMaterialBinding::compose_rgba8_alpha(const PackedByteArray &p_image, const PackedByteArray &p_mask, int64_t p_pixel_count, int64_t p_mask_stride, int64_t p_green_offset) const {
	return ostrel::compose_rgba8_alpha(p_image, p_mask, p_pixel_count, p_mask_stride, p_green_offset);
}

int32_t OstrelMaterialBinding::regenerate_character_resources(Object *p_core, double p_delta, bool p_town) {
	return regenerate_resources(keys, p_core, p_delta, p_town);
}

bool OstrelMaterialBinding::try_bind(MeshInstance3D *p_node, const Dictionary &p_bound, bool p_actor, const Color &p_local, int64_t p_band, double p_ambient, bool p_debug_unlit) {
	return bind_instance_parameters(keys, p_node, p_bound, InstanceContext{ p_actor, p_local, p_band, p_ambient, p_debug_unlit });
}

Ref<RefCounted> OstrelMaterialBinding::begin_walk(const Dictionary &p_plan, const Dictionary &p_bound, bool p_actor, const Color &p_local, int64_t p_band, bool p_visible_only, double p_ambient, bool p_debug_unlit) {
	const Ref<OstrelMaterialWalk> walk = memnew(OstrelMaterialWalk);
	const Ref<OstrelMaterialBinding> self(this);
	if (!walk->load_plan(self, p_plan, p_bound, p_actor, p_local, p_band, p_visible_only, p_ambient, p_debug_unlit)) {
		return Ref<RefCounted>();
	}
	return Ref<RefCounted>(walk);
}

} // namespace ostrel
