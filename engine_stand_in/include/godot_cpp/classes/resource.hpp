#pragma once

// The engine's Resource: the reference-counted base of meshes, materials, skins, textures and
// scripts.

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>

namespace godot {

class Resource : public RefCounted {
	GDEXTENSION_CLASS(Resource, RefCounted)
};

} // namespace godot
