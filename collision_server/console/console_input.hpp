#pragma once

// One console object's hold on the process's standard input: open takes it (only one object in
// the process holds it at a time) and installs the Ctrl+C / Ctrl+Break handler, poll answers the
// input already available without ever waiting for more, close gives it back. The input mode is
// taken afresh from the handle's file type on every poll: console records (typed keys, echoed and
// delivered as UTF-8), a pipe (the bytes it holds) or a file (up to the asked number of bytes).
//
// States: Not owned; Reading (owned); Ended (owned, the end of input was reached: polls answer no
// more data until close and open).

#include "console/console_system.hpp"
#include "console/typed_input.hpp"

#include <atomic>
#include <cstdint>
#include <vector>

namespace ostrel::console {

inline constexpr int64_t k_default_poll_bytes = 4096;
inline constexpr int64_t k_max_poll_bytes = 65536;
inline constexpr uint32_t k_max_records_per_poll = 128;

// The console's reason codes, as scripts see them.
inline constexpr const char *SERVER_CONSOLE_ALREADY_OWNED = "server_console_already_owned";
inline constexpr const char *SERVER_CONSOLE_STDIN_UNAVAILABLE = "server_console_stdin_unavailable";
inline constexpr const char *SERVER_CONSOLE_SIGNAL_HANDLER = "server_console_signal_handler";
inline constexpr const char *SERVER_CONSOLE_NOT_OWNED = "server_console_not_owned";
inline constexpr const char *SERVER_CONSOLE_READ_BOUND = "server_console_read_bound";
inline constexpr const char *SERVER_CONSOLE_READ = "server_console_read";

// Set by the Ctrl handler's thread on Ctrl+C or Ctrl+Break; exchanged back to 0 by poll.
extern std::atomic<uint8_t> console_interrupt_flag;

// The Ctrl handler's decision: Ctrl+C (0) and Ctrl+Break (1) are noted and taken (true), so they
// do not end the process; every other event is left to the next handler (false).
bool take_control_event(uint32_t p_event);

struct PollResult {
	const char *failure = nullptr; // a reason code; nullptr when the poll succeeded
	bool eof = false;
	bool interrupt = false;
};

class ConsoleInput {
public:
	ConsoleInput() = default;
	ConsoleInput(const ConsoleInput &) = delete;
	ConsoleInput &operator=(const ConsoleInput &) = delete;
	~ConsoleInput() { close(); }

	// Answers nullptr once this object owns standard input, or the reason it cannot.
	const char *open();
	// The input available now, at most p_max_bytes bytes of it, in r_data (emptied first).
	PollResult poll(int64_t p_max_bytes, std::vector<uint8_t> &r_data);
	// Gives standard input back; does nothing when this object does not own it.
	void close();

private:
	bool is_owner() const;
	const char *read_typed_input(ConsoleSystem &p_system, uint32_t p_max_bytes, std::vector<uint8_t> &r_data);
	const char *read_pipe_input(ConsoleSystem &p_system, uint32_t p_max_bytes, std::vector<uint8_t> &r_data);
	const char *read_available_bytes(ConsoleSystem &p_system, uint32_t p_available, std::vector<uint8_t> &r_data);
	void write_echo(ConsoleSystem &p_system) const;

	bool owned = false;
	bool eof = false;
	// The standard input handle taken by open; never closed here.
	Handle input = nullptr;
	// A high surrogate that ended the last batch of typed keys; 0 when none.
	char16_t pending_high_surrogate = 0;
	// The last batch of typed keys, kept for its buffers.
	TypedBatch typed;
};

} // namespace ostrel::console
