/*
 * Gives one object at a time the process's standard input and polls it. Each poll chooses a reader
 * by the handle's file type; the readers fill r_data, answer nullptr or a reason code, and set eof
 * when the input has ended. The Ctrl handler and poll share only the atomic
 * console_interrupt_flag.
 */
#include "console/console_input.hpp"

#include <algorithm>
#include <array>

namespace ostrel::console {

std::atomic<uint8_t> console_interrupt_flag{ 0 };

namespace {

constexpr uint32_t k_ctrl_c_event = 0;
constexpr uint32_t k_ctrl_break_event = 1;

// The console object that owns standard input; used by the script thread only.
const ConsoleInput *console_owner = nullptr;

} // namespace

bool take_control_event(uint32_t p_event) {
	if (p_event != k_ctrl_c_event && p_event != k_ctrl_break_event) {
		return false;
	}
	console_interrupt_flag.store(1);
	return true;
}

const char *ConsoleInput::open() {
	if (owned || console_owner != nullptr) {
		return SERVER_CONSOLE_ALREADY_OWNED;
	}
	ConsoleSystem &system = console_system();
	const Handle standard_input = system.standard_input();
	if (standard_input == nullptr || system.file_type(standard_input) == k_file_type_unknown) {
		return SERVER_CONSOLE_STDIN_UNAVAILABLE;
	}
	// Installed before any member changes, so a refused handler leaves this object not owning the
	// input.
	if (!system.set_ctrl_handler(true)) {
		return SERVER_CONSOLE_SIGNAL_HANDLER;
	}

	input = standard_input;
	// Drops an interrupt left over from an earlier owner.
	console_interrupt_flag.store(0);
	pending_high_surrogate = 0;
	owned = true;
	eof = false;
	console_owner = this;
	return nullptr;
}

PollResult ConsoleInput::poll(int64_t p_max_bytes, std::vector<uint8_t> &r_data) {
	r_data.clear();
	PollResult result;
	if (!is_owner()) {
		result.failure = SERVER_CONSOLE_NOT_OWNED;
		return result;
	}
	if (p_max_bytes < 1 || p_max_bytes > k_max_poll_bytes) {
		result.failure = SERVER_CONSOLE_READ_BOUND;
		return result;
	}
	// Reading and clearing in one atomic step keeps a press that arrives in between from being
	// lost. Several presses between two polls count as one, and a poll refused above leaves the
	// flag set for the next.
	result.interrupt = console_interrupt_flag.exchange(0) != 0;

	ConsoleSystem &system = console_system();
	const uint32_t mode = system.file_type(input);
	if (!eof) {
		const uint32_t max_bytes = uint32_t(p_max_bytes);
		switch (mode) {
			case k_file_type_char:
				result.failure = read_typed_input(system, max_bytes, r_data);
				break;
			case k_file_type_pipe:
				result.failure = read_pipe_input(system, max_bytes, r_data);
				break;
			case k_file_type_disk:
				result.failure = read_available_bytes(system, max_bytes, r_data);
				break;
			default:
				result.failure = SERVER_CONSOLE_STDIN_UNAVAILABLE;
				break;
		}
	}
	// A reader may have sized r_data before its read failed, so the buffer could hold bytes that
	// never came from the input.
	if (result.failure != nullptr) {
		r_data.clear();
	}
	result.eof = eof;
	return result;
}

void ConsoleInput::close() {
	// The destructor also comes through here, so an object that never owned the input must not
	// remove the real owner's handler.
	if (!is_owner()) {
		return;
	}
	console_system().set_ctrl_handler(false);
	input = nullptr;
	pending_high_surrogate = 0;
	console_owner = nullptr;
	owned = false;
	eof = false;
}

bool ConsoleInput::is_owner() const {
	return owned && console_owner == this;
}

const char *ConsoleInput::read_typed_input(ConsoleSystem &p_system, uint32_t p_max_bytes, std::vector<uint8_t> &r_data) {
	const CallResult pending = p_system.pending_input_events(input);
	if (!pending.ok) {
		return SERVER_CONSOLE_READ;
	}
	std::array<InputRecord, k_max_records_per_poll> records;
	uint32_t record_count = 0;
	if (pending.count > 0) {
		// Records beyond the limit stay queued in the console: with 300 pending, this poll asks
		// for 128 and later polls get the rest.
		const CallResult read = p_system.read_input_records(input, records.data(), std::min(pending.count, k_max_records_per_poll));
		if (!read.ok) {
			return SERVER_CONSOLE_READ;
		}
		record_count = std::min(read.count, k_max_records_per_poll);
	}

	type_records(std::span(records.data(), record_count), pending_high_surrogate, typed);
	// Noted before the text is checked, so the end of input stands even when the text is refused
	// below.
	if (typed.end_typed) {
		eof = true;
	}
	if (!typed.text.empty()) {
		// Typed text that is not valid UTF-16, or does not fit, is lost with its echo.
		const size_t length = utf8_length(typed.text);
		if (length < 1 || length > p_max_bytes) {
			return SERVER_CONSOLE_READ_BOUND;
		}
		r_data.resize(length);
		encode_utf8(typed.text, r_data.data());
	}
	write_echo(p_system);
	return nullptr;
}

const char *ConsoleInput::read_pipe_input(ConsoleSystem &p_system, uint32_t p_max_bytes, std::vector<uint8_t> &r_data) {
	const CallResult peeked = p_system.peek_pipe(input);
	if (!peeked.ok) {
		// A broken pipe means the writing end is closed, which is the normal end of piped input
		// and not a failure.
		if (peeked.error != k_error_broken_pipe) {
			return SERVER_CONSOLE_READ;
		}
		eof = true;
		return nullptr;
	}
	return read_available_bytes(p_system, std::min(peeked.count, p_max_bytes), r_data);
}

const char *ConsoleInput::read_available_bytes(ConsoleSystem &p_system, uint32_t p_available, std::vector<uint8_t> &r_data) {
	// An open but empty pipe arrives here with 0. Reading it would block until the writer sent
	// something, and a count of 0 must not be mistaken for the end.
	if (p_available == 0 || eof) {
		return nullptr;
	}
	r_data.resize(p_available);
	const CallResult read = p_system.read_file(input, r_data.data(), p_available);
	if (!read.ok && read.error != k_error_broken_pipe) {
		return SERVER_CONSOLE_READ;
	}
	// A file at its end reads 0 bytes successfully, and a broken pipe is counted as 0 too, so both
	// set eof. With 10 bytes left and 4096 asked for, this poll delivers 10 and the next one finds
	// the end.
	const uint32_t taken = read.ok ? std::min(read.count, p_available) : 0;
	r_data.resize(taken);
	if (taken == 0) {
		eof = true;
	}
	return nullptr;
}

void ConsoleInput::write_echo(ConsoleSystem &p_system) const {
	if (typed.echo.empty()) {
		return;
	}
	const Handle output = p_system.standard_output();
	// WriteConsoleW works only on a console handle, so the echo is dropped when output is
	// redirected to a file or pipe.
	if (output != nullptr && p_system.file_type(output) == k_file_type_char) {
		p_system.write_console(output, typed.echo);
	}
}

} // namespace ostrel::console
