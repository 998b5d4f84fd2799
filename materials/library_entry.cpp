/*
 * Hooks the library into Godot: the exported entry function hands godot-cpp the two level
 * callbacks, and the classes are registered once the scene level is reached.
 */
#include "library_entry.hpp"

#include "material_binding.hpp"
#include "material_walk.hpp"
#include "projection_snapshot.hpp"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

namespace ostrel {

void initialize_materials_module(ModuleInitializationLevel p_level) {
	// The callback can run for more than one level, and without this check the classes would be
	// registered again.
	if (p_level != MODULE_INITIALIZATION_LEVEL_SCENE) {
		return;
	}
	GDREGISTER_CLASS(OstrelProjectionSnapshot);
	GDREGISTER_CLASS(OstrelMaterialWalk);
	GDREGISTER_CLASS(OstrelMaterialBinding);
}

void uninitialize_materials_module(ModuleInitializationLevel) {
}

} // namespace ostrel

// Godot finds this function by its plain exported name, so extern "C" must stay.
extern "C" GDExtensionBool GDE_EXPORT ostrel_materials_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) {
	GDExtensionBinding::InitObject init_object(p_get_proc_address, p_library, r_initialization);
	init_object.register_initializer(ostrel::initialize_materials_module);
	init_object.register_terminator(ostrel::uninitialize_materials_module);
	init_object.set_minimum_library_initialization_level(MODULE_INITIALIZATION_LEVEL_SCENE);
	return init_object.init();
}
