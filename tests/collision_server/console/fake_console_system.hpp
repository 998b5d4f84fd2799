#pragma once

// A console system for tests: standard input of a chosen file type, with console records, pipe
// bytes or file bytes queued by the test, failures on demand, and a record of what was echoed and
// of the Ctrl handler's installs and removals. While it lives it is the console system in use.

#include "console/console_system.hpp"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace console_test {

using ostrel::console::CallResult;
using ostrel::console::Handle;
using ostrel::console::InputRecord;

class FakeConsoleSystem final : public ostrel::console::ConsoleSystem {
public:
	FakeConsoleSystem() { replaced = ostrel::console::replace_console_system(this); }
	~FakeConsoleSystem() override { ostrel::console::replace_console_system(replaced); }

	// What the test sets up.
	bool has_input = true;
	uint32_t input_type = ostrel::console::k_file_type_char;
	uint32_t output_type = ostrel::console::k_file_type_char;
	bool handler_can_install = true;
	std::deque<InputRecord> records;
	std::deque<uint8_t> bytes; // pipe or file contents not yet read
	bool writer_closed = false; // the pipe's writer closed it: once empty, the pipe is broken
	uint32_t event_count_error = 0; // nonzero: GetNumberOfConsoleInputEvents fails with it
	uint32_t read_records_error = 0;
	uint32_t peek_error = 0;
	uint32_t read_file_error = 0;

	// What the console did.
	std::u16string echoed;
	int handler_installs = 0;
	int handler_removals = 0;
	int input_reads = 0; // every call that takes input: records, peeks and reads

	bool handler_installed() const { return handler_installs > handler_removals; }

	Handle standard_input() override { return has_input ? input_handle() : nullptr; }
	Handle standard_output() override { return output_handle(); }

	uint32_t file_type(Handle p_handle) override {
		return p_handle == input_handle() ? input_type : output_type;
	}

	bool set_ctrl_handler(bool p_install) override {
		if (!p_install) {
			handler_removals++;
			return true;
		}
		if (!handler_can_install) {
			return false;
		}
		handler_installs++;
		return true;
	}

	CallResult pending_input_events(Handle) override {
		input_reads++;
		if (event_count_error != 0) {
			return { false, 0, event_count_error };
		}
		return { true, uint32_t(records.size()), 0 };
	}

	CallResult read_input_records(Handle, InputRecord *r_records, uint32_t p_capacity) override {
		input_reads++;
		if (read_records_error != 0) {
			return { false, 0, read_records_error };
		}
		uint32_t count = 0;
		while (count < p_capacity && !records.empty()) {
			r_records[count++] = records.front();
			records.pop_front();
		}
		return { true, count, 0 };
	}

	void write_console(Handle, std::u16string_view p_text) override { echoed += p_text; }

	CallResult peek_pipe(Handle) override {
		input_reads++;
		if (peek_error != 0) {
			return { false, 0, peek_error };
		}
		if (bytes.empty() && writer_closed) {
			return { false, 0, ostrel::console::k_error_broken_pipe };
		}
		return { true, uint32_t(bytes.size()), 0 };
	}

	CallResult read_file(Handle, uint8_t *r_bytes, uint32_t p_length) override {
		input_reads++;
		if (read_file_error != 0) {
			return { false, 0, read_file_error };
		}
		uint32_t count = 0;
		while (count < p_length && !bytes.empty()) {
			r_bytes[count++] = bytes.front();
			bytes.pop_front();
		}
		return { true, count, 0 };
	}

	void type(std::u16string_view p_units) {
		for (const char16_t unit : p_units) {
			records.push_back(key_down(unit));
		}
	}

	static InputRecord key_down(char16_t p_unit, uint16_t p_repeat = 1) { return { true, true, p_repeat, p_unit }; }
	static InputRecord key_up(char16_t p_unit) { return { true, false, 1, p_unit }; }
	static InputRecord mouse_event() { return {}; }

private:
	Handle input_handle() { return &input_marker; }
	Handle output_handle() { return &output_marker; }

	ostrel::console::ConsoleSystem *replaced = nullptr;
	char input_marker = 0;
	char output_marker = 0;
};

} // namespace console_test
