#pragma once

// The engine's Script resource: in the stand-in, a value that can be attached to an object with
// Object::set_script, so that get_script() answers it.

#include <godot_cpp/classes/resource.hpp>

namespace godot {

class Script : public Resource {
	GDEXTENSION_CLASS(Script, Resource)
};

} // namespace godot
