#pragma once

// The Windows calls the server console makes, behind one interface: the process's console system
// (the Windows one, or on other platforms one without standard input), or a test's stand-in.
// Every call reports failure with the code GetLastError gave; none of them waits for input.

#include "console/typed_input.hpp"

#include <cstdint>
#include <string_view>

namespace ostrel::console {

// A Windows handle; nullptr when there is none.
using Handle = void *;

// GetFileType's answers the console tells apart.
inline constexpr uint32_t k_file_type_unknown = 0;
inline constexpr uint32_t k_file_type_disk = 1;
inline constexpr uint32_t k_file_type_char = 2;
inline constexpr uint32_t k_file_type_pipe = 3;

inline constexpr uint32_t k_error_broken_pipe = 109;

// The outcome of a call that counts: the count, or failure with its error code.
struct CallResult {
	bool ok = false;
	uint32_t count = 0;
	uint32_t error = 0;
};

class ConsoleSystem {
public:
	virtual ~ConsoleSystem() = default;

	// GetStdHandle(STD_INPUT_HANDLE) or (STD_OUTPUT_HANDLE); nullptr for none or INVALID_HANDLE_VALUE.
	virtual Handle standard_input() = 0;
	virtual Handle standard_output() = 0;
	// GetFileType.
	virtual uint32_t file_type(Handle p_handle) = 0;
	// SetConsoleCtrlHandler with the console's handler, adding it or removing it.
	virtual bool set_ctrl_handler(bool p_install) = 0;
	// GetNumberOfConsoleInputEvents.
	virtual CallResult pending_input_events(Handle p_input) = 0;
	// ReadConsoleInputW of up to p_capacity records; the count is the number read.
	virtual CallResult read_input_records(Handle p_input, InputRecord *r_records, uint32_t p_capacity) = 0;
	// WriteConsoleW of the whole text; its answer is not needed.
	virtual void write_console(Handle p_output, std::u16string_view p_text) = 0;
	// PeekNamedPipe for the total number of bytes available.
	virtual CallResult peek_pipe(Handle p_input) = 0;
	// One ReadFile of up to p_length bytes; the count is the number read.
	virtual CallResult read_file(Handle p_input, uint8_t *r_bytes, uint32_t p_length) = 0;
};

// The console system in use: the platform's own unless a test put another in its place.
ConsoleSystem &console_system();

// The platform's own console system.
ConsoleSystem &platform_console_system();

// Puts p_system in place (nullptr: the platform's own) and answers the one it replaces, or
// nullptr for the platform's own. For tests, while no console is owned.
ConsoleSystem *replace_console_system(ConsoleSystem *p_system);

} // namespace ostrel::console
