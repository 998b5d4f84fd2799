#pragma once

// OstrelServerConsole: non-blocking reads of the server's standard input and the Ctrl+C flag.
// Off Windows there is no standard input to read: open answers "server_console_stdin_unavailable".

#include "console/console_input.hpp"

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/dictionary.hpp>

#include <cstdint>
#include <vector>

namespace godot {

class OstrelServerConsole : public RefCounted {
	GDCLASS(OstrelServerConsole, RefCounted)

public:
	// {"ok": true} once this object owns standard input.
	Dictionary open();
	// {"ok": true, "data": the bytes available now (at most p_max_bytes), "eof": ..., "interrupt":
	// whether Ctrl+C or Ctrl+Break came since the last poll}.
	Dictionary poll(int64_t p_max_bytes = ostrel::console::k_default_poll_bytes);
	// Gives standard input back; does nothing when this object does not own it.
	void close();

protected:
	static void _bind_methods();

private:
	static Dictionary failure_result(const char *p_reason);

	// Closed by its own destructor.
	ostrel::console::ConsoleInput console_input;
	// The bytes of the last poll, kept for their buffer.
	std::vector<uint8_t> polled;
};

} // namespace godot
