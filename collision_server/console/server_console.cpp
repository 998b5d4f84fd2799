/*
 * Exposes the console input to scripts as open, poll and close, with each outcome of open and poll
 * given as a Dictionary. "ok" tells the two shapes apart: a failure carries "reason", while a
 * successful poll carries the data and both flags.
 */
#include "console/server_console.hpp"

#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

#include <cstring>

namespace godot {

Dictionary OstrelServerConsole::open() {
	const char *failure = console_input.open();
	if (failure != nullptr) {
		return failure_result(failure);
	}
	Dictionary result;
	result["ok"] = true;
	return result;
}

Dictionary OstrelServerConsole::poll(int64_t p_max_bytes) {
	const ostrel::console::PollResult polled_input = console_input.poll(p_max_bytes, polled);
	if (polled_input.failure != nullptr) {
		return failure_result(polled_input.failure);
	}
	PackedByteArray data;
	// An empty poll leaves data at size zero and skips the copy, as memcpy must not be given the
	// null pointer an empty vector may hold. The resize comes first because ptrw must point at
	// enough room.
	if (!polled.empty()) {
		data.resize(int64_t(polled.size()));
		std::memcpy(data.ptrw(), polled.data(), polled.size());
	}
	Dictionary result;
	result["ok"] = true;
	result["data"] = data;
	result["eof"] = polled_input.eof;
	result["interrupt"] = polled_input.interrupt;
	return result;
}

void OstrelServerConsole::close() {
	console_input.close();
}

Dictionary OstrelServerConsole::failure_result(const char *p_reason) {
	Dictionary failure;
	failure["ok"] = false;
	failure["reason"] = String(p_reason);
	return failure;
}

void OstrelServerConsole::_bind_methods() {
	ClassDB::bind_method(D_METHOD("open"), &OstrelServerConsole::open);
	ClassDB::bind_method(D_METHOD("poll", "max_bytes"), &OstrelServerConsole::poll, DEFVAL(ostrel::console::k_default_poll_bytes));
	ClassDB::bind_method(D_METHOD("close"), &OstrelServerConsole::close);
}

} // namespace godot
