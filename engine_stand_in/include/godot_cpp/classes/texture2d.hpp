#pragma once

// The engine's Texture2D. In the stand-in every texture has a render resource, so a shader
// parameter set to a texture keeps it.

#include <godot_cpp/classes/texture.hpp>

namespace godot {

class Texture2D : public Texture {
	GDEXTENSION_CLASS(Texture2D, Texture)
};

} // namespace godot
