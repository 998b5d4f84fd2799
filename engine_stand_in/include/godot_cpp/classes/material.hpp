#pragma once

// The engine's Material: the base of every surface material.

#include <godot_cpp/classes/resource.hpp>

namespace godot {

class Material : public Resource {
	GDEXTENSION_CLASS(Material, Resource)
};

} // namespace godot
