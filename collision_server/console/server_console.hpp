#pragma once

// OstrelServerConsole: non-blocking reads of the server's standard input and the Ctrl+C flag.

#include <godot_cpp/classes/ref_counted.hpp>

namespace godot {

class OstrelServerConsole : public RefCounted {
	GDCLASS(OstrelServerConsole, RefCounted)

protected:
	static void _bind_methods();
};

} // namespace godot
