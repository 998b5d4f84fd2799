#include "console/console_system.hpp"

namespace ostrel::console {

namespace {

// A test's console system, used by the script thread only.
ConsoleSystem *replacement = nullptr;

} // namespace

ConsoleSystem &console_system() {
	return replacement != nullptr ? *replacement : platform_console_system();
}

ConsoleSystem *replace_console_system(ConsoleSystem *p_system) {
	ConsoleSystem *replaced = replacement;
	replacement = p_system;
	return replaced;
}

} // namespace ostrel::console
