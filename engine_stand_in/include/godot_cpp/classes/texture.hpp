#pragma once

// The engine's Texture: the base of every texture resource.

#include <godot_cpp/classes/resource.hpp>

namespace godot {

class Texture : public Resource {
	GDEXTENSION_CLASS(Texture, Resource)
};

} // namespace godot
