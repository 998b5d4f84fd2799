/*
 * Turns Win32 console, pipe and file calls into the plain types of the ConsoleSystem interface.
 * Calls that yield a count pass their outcome through one helper, which packs the success flag,
 * the count and the error code. The single object holds no state. Control events take another
 * path: Windows calls the handler, which hands them to take_control_event.
 */
#include "console/console_input.hpp"
#include "console/console_system.hpp"

#include <windows.h>

#include <algorithm>
#include <array>

namespace ostrel::console {

namespace {

// Windows runs the handler on a thread of its own.
BOOL WINAPI console_ctrl_handler(DWORD p_event) {
	// TRUE ends the event here; FALSE passes it on to the next handler, in the end the default
	// one, which ends the process.
	return take_control_event(p_event) ? TRUE : FALSE;
}

Handle standard_handle(DWORD p_which) {
	const HANDLE handle = GetStdHandle(p_which);
	// A failed lookup becomes null, the same answer as for a process without that handle, so one
	// test covers both.
	return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

CallResult counted(BOOL p_ok, DWORD p_count) {
	if (!p_ok) {
		// Read straight after the failed call, since a later API call may overwrite the error
		// code.
		return { false, 0, uint32_t(GetLastError()) };
	}
	return { true, uint32_t(p_count), 0 };
}

InputRecord input_record(const INPUT_RECORD &p_record) {
	InputRecord record;
	if (p_record.EventType == KEY_EVENT) {
		const KEY_EVENT_RECORD &key = p_record.Event.KeyEvent;
		record.key_event = true;
		record.key_down = key.bKeyDown != FALSE;
		record.repeat_count = key.wRepeatCount;
		record.unit = char16_t(key.uChar.UnicodeChar);
	}
	return record;
}

class WindowsConsoleSystem final : public ConsoleSystem {
public:
	Handle standard_input() override {
		return standard_handle(STD_INPUT_HANDLE);
	}

	Handle standard_output() override {
		return standard_handle(STD_OUTPUT_HANDLE);
	}

	uint32_t file_type(Handle p_handle) override {
		return uint32_t(GetFileType(p_handle));
	}

	bool set_ctrl_handler(bool p_install) override {
		return SetConsoleCtrlHandler(console_ctrl_handler, p_install ? TRUE : FALSE) != FALSE;
	}

	CallResult pending_input_events(Handle p_input) override {
		DWORD count = 0;
		const BOOL ok = GetNumberOfConsoleInputEvents(p_input, &count);
		return counted(ok, count);
	}

	CallResult read_input_records(Handle p_input, InputRecord *r_records, uint32_t p_capacity) override {
		std::array<INPUT_RECORD, k_max_records_per_poll> records;
		DWORD read = 0;
		// Bounded by both buffers. The call waits while the queue is empty, so
		// pending_input_events has to be asked first to avoid blocking.
		const BOOL ok = ReadConsoleInputW(p_input, records.data(), std::min<DWORD>(p_capacity, records.size()), &read);
		if (ok) {
			for (DWORD i = 0; i < read; i++) {
				r_records[i] = input_record(records[i]);
			}
		}
		return counted(ok, read);
	}

	void write_console(Handle p_output, std::u16string_view p_text) override {
		DWORD written = 0;
		WriteConsoleW(p_output, p_text.data(), DWORD(p_text.size()), &written, nullptr);
	}

	CallResult peek_pipe(Handle p_input) override {
		DWORD available = 0;
		// With no buffer given, the bytes stay in the pipe and are merely counted.
		const BOOL ok = PeekNamedPipe(p_input, nullptr, 0, nullptr, &available, nullptr);
		return counted(ok, available);
	}

	CallResult read_file(Handle p_input, uint8_t *r_bytes, uint32_t p_length) override {
		DWORD read = 0;
		const BOOL ok = ReadFile(p_input, r_bytes, p_length, &read, nullptr);
		return counted(ok, read);
	}
};

} // namespace

ConsoleSystem &platform_console_system() {
	static WindowsConsoleSystem system;
	return system;
}

} // namespace ostrel::console
