#pragma once

// The materials library's GDExtension entry and its initialization-level callbacks.

#include <gdextension_interface.h>
#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/godot.hpp>

namespace ostrel {

// Registers the library's classes at level SCENE; does nothing at every other level.
void initialize_materials_module(godot::ModuleInitializationLevel p_level);
// Called on unload at every level; godot-cpp itself unregisters the classes.
void uninitialize_materials_module(godot::ModuleInitializationLevel p_level);

} // namespace ostrel

extern "C" GDExtensionBool GDE_EXPORT ostrel_materials_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization);
