/*
 * Remembers how many engine messages existed at one moment and reports those recorded after it,
 * using the stored count as an index into the full message list.
 */
#include "test_host/engine_log.hpp"

namespace test_host {

LogWatch::LogWatch() :
		start(godot::stand_in::engine_message_count()) {}

std::vector<std::string> LogWatch::messages() const {
	std::vector<godot::stand_in::EngineMessage> all = godot::stand_in::engine_messages();
	std::vector<std::string> texts;
	for (std::size_t i = start; i < all.size(); i++) {
		texts.push_back(all[i].text);
	}
	return texts;
}

std::size_t LogWatch::count() const {
	const std::size_t now = godot::stand_in::engine_message_count();
	// The guard keeps the unsigned subtraction from wrapping if the total has dropped: start 5 and
	// now 3 give 0.
	return now > start ? now - start : 0;
}

bool LogWatch::contains(const std::string &p_text) const {
	for (const std::string &message : messages()) {
		if (message.find(p_text) != std::string::npos) {
			return true;
		}
	}
	return false;
}

void LogWatch::restart() {
	start = godot::stand_in::engine_message_count();
}

} // namespace test_host
