#pragma once

// The stand-in engine's error printer, kept as a log that tests can read.
// Library code never includes this header: it is the tests' window on what the engine printed.

#include <cstddef>
#include <string>
#include <vector>

namespace godot::stand_in {

struct EngineMessage {
	std::string text; // the description, followed by ": " and the message when there is one
	bool warning = false;
};

// Every error and warning that the engine printed since the last clear, oldest first.
std::vector<EngineMessage> engine_messages();
std::size_t engine_message_count();
void clear_engine_messages();

// The printer itself: what godot-cpp's error macros and the engine's own checks call.
void print_engine_message(std::string p_text, bool p_warning);

} // namespace godot::stand_in
