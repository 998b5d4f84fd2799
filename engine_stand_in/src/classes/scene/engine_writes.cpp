/*
 * Keeps one process-wide list of engine writes behind a mutex. Setters append to it through
 * record_engine_write, while tests read, count or clear it, possibly from other threads.
 */
#include <stand_in/engine_writes.hpp>

#include <mutex>
#include <utility>

namespace godot::stand_in {

namespace {

struct WriteLog {
	std::mutex mutex;
	std::vector<EngineWrite> writes;
};

// Never destroyed, so that objects freed during static destruction can still record.
WriteLog &write_log() {
	static WriteLog *log = new WriteLog();
	return *log;
}

} // namespace

std::vector<EngineWrite> engine_writes() {
	WriteLog &log = write_log();
	std::lock_guard<std::mutex> lock(log.mutex);
	// Answers a copy made under the lock, so later writes or a clear leave the caller's list
	// untouched.
	return log.writes;
}

std::size_t engine_write_count() {
	WriteLog &log = write_log();
	std::lock_guard<std::mutex> lock(log.mutex);
	return log.writes.size();
}

void clear_engine_writes() {
	WriteLog &log = write_log();
	std::lock_guard<std::mutex> lock(log.mutex);
	log.writes.clear();
}

void record_engine_write(uint64_t p_object_id, const char *p_property, std::string p_name) {
	WriteLog &log = write_log();
	std::lock_guard<std::mutex> lock(log.mutex);
	log.writes.push_back(EngineWrite{ p_object_id, p_property, std::move(p_name) });
}

} // namespace godot::stand_in
