#pragma once

// The engine's SceneTree: what nodes inside the tree belong to. In the stand-in a test makes one
// with stand_in::TestSceneTree (stand_in/scene.hpp), which also owns its root node.

#include <godot_cpp/classes/object.hpp>

namespace godot {

class SceneTree : public Object {
	GDEXTENSION_CLASS(SceneTree, Object)
};

} // namespace godot
