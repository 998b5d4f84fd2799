#pragma once

// The engine's Skin: the bind poses of a skinned mesh (only its presence matters here).

#include <godot_cpp/classes/resource.hpp>

namespace godot {

class Skin : public Resource {
	GDEXTENSION_CLASS(Skin, Resource)
};

} // namespace godot
