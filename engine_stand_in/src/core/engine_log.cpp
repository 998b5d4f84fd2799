/*
 * Collects engine messages in one process-wide list guarded by a mutex. Printing appends a
 * message, and readers get a copy or a count. The list grows until it is cleared.
 */
#include "stand_in/engine_log.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace godot::stand_in {

namespace {

struct EngineLog {
	std::mutex mutex;
	std::vector<EngineMessage> messages;
};

// Never destroyed: objects released during static destruction may still print.
EngineLog &engine_log() {
	static EngineLog *log = new EngineLog;
	return *log;
}

bool echo_to_stderr() {
	// Looked up once, on the first message. The variable's presence decides, not its value.
	static const bool echo = std::getenv("OSTREL_ECHO_ENGINE_MESSAGES") != nullptr;
	return echo;
}

} // namespace

std::vector<EngineMessage> engine_messages() {
	EngineLog &log = engine_log();
	std::lock_guard lock(log.mutex);
	return log.messages;
}

std::size_t engine_message_count() {
	EngineLog &log = engine_log();
	std::lock_guard lock(log.mutex);
	return log.messages.size();
}

void clear_engine_messages() {
	EngineLog &log = engine_log();
	std::lock_guard lock(log.mutex);
	log.messages.clear();
}

void print_engine_message(std::string p_text, bool p_warning) {
	// The echo has to come before the append, which moves the text away.
	if (echo_to_stderr()) {
		std::fprintf(stderr, "%s: %s\n", p_warning ? "WARNING" : "ERROR", p_text.c_str());
	}
	EngineLog &log = engine_log();
	std::lock_guard lock(log.mutex);
	log.messages.push_back({ std::move(p_text), p_warning });
}

} // namespace godot::stand_in
