#pragma once

// Registration of the collision server's classes with the engine's class database.

#include <godot_cpp/godot.hpp>

// Registers the five classes at level SCENE; every other level does nothing.
void initialize_module(godot::ModuleInitializationLevel p_level);
// Called at each level on unload; godot-cpp then unregisters the classes in reverse order.
void terminate_module(godot::ModuleInitializationLevel p_level);
