#pragma once

// OstrelProjectionSnapshot: proof that the source meshes of a set of projection copies have not
// changed since it was captured. A snapshot made directly by a script holds no sources.

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>

namespace ostrel {

class OstrelProjectionSnapshot : public godot::RefCounted {
	GDCLASS(OstrelProjectionSnapshot, godot::RefCounted)

protected:
	static void _bind_methods() {}
};

} // namespace ostrel
