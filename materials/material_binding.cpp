#include "material_binding.hpp"

#include "instance_parameter_binding.hpp"
#include "material_walk.hpp"

#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/core/memory.hpp>

using namespace godot;

namespace ostrel {

void OstrelMaterialBinding::_bind_methods() {
	ClassDB::bind_method(D_METHOD("try_bind", "node", "bound", "actor", "local", "band", "ambient", "debug_unlit"), &OstrelMaterialBinding::try_bind);
	ClassDB::bind_method(D_METHOD("begin_walk", "plan", "bound", "actor", "local", "band", "visible_only", "ambient", "debug_unlit"), &OstrelMaterialBinding::begin_walk);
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
