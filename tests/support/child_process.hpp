#pragma once

// A tests' helper executable (beside the test executable) started as a child process with pipes
// for its standard input and output.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::testing {

class ChildProcess {
public:
	// Starts the helper p_executable (a file name) with the given arguments (UTF-8; none may hold
	// a double quote). p_input is in the child's standard input before it starts; the pipe holds
	// at least 64 KiB.
	ChildProcess(const std::string &p_executable, const std::vector<std::string> &p_arguments,
			const std::vector<uint8_t> &p_input = {});
	~ChildProcess();
	ChildProcess(const ChildProcess &) = delete;
	ChildProcess &operator=(const ChildProcess &) = delete;

	bool started() const { return _process != nullptr; }
	// The Windows error code of a failed start; 0 once started.
	uint32_t start_error() const { return _start_error; }

	// Reads exactly p_length bytes of the child's output; false when the output ends first.
	bool read_output(void *p_buffer, uint32_t p_length);
	// Reads the child's output until it ends (the child exited or was killed).
	std::vector<uint8_t> read_remaining_output();
	// Writes all of p_bytes to the child's standard input.
	bool write_input(const void *p_bytes, uint32_t p_length);
	// Closes the child's standard input: the child sees its end.
	void close_input();
	// Ends the child at once, as a crash or a kill would.
	void kill();
	// Waits for the child to end; answers its exit code.
	uint32_t wait();

private:
	void *_process = nullptr;
	void *_input = nullptr;
	void *_output = nullptr;
	uint32_t _start_error = 0;
};

} // namespace ostrel::testing
