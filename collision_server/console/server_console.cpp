#include "server_console.hpp"

namespace godot {

void OstrelServerConsole::_bind_methods() {}

} // namespace godot
