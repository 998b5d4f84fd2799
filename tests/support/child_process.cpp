/*
 * Starts a helper program with its standard input and output connected to pipes, and lets a test
 * feed it, read it, kill it and wait for it. The constructor builds the command line, creates both
 * pipes, writes any initial input and only then starts the process; a failure on the way leaves
 * the process handle null and an error code set. Reads and writes block and loop until the
 * requested bytes have moved or the pipe ends. The destructor ends a child that is still running.
 */
#include "child_process.hpp"

#include <windows.h>

#include <filesystem>

namespace ostrel::testing {

namespace {

// The initial input is written before any reader exists, so it has to fit in the pipe's buffer or
// the write would block.
constexpr DWORD k_input_pipe_size = 65536;

std::wstring widen(const std::string &p_utf8) {
	if (p_utf8.empty()) {
		return {};
	}
	// The first call only measures. With an explicit length no terminating null is counted.
	const int length = MultiByteToWideChar(CP_UTF8, 0, p_utf8.data(), int(p_utf8.size()), nullptr, 0);
	std::wstring wide(size_t(length), L'\0');
	MultiByteToWideChar(CP_UTF8, 0, p_utf8.data(), int(p_utf8.size()), wide.data(), length);
	return wide;
}

std::filesystem::path helper_executable(const std::string &p_name) {
	std::wstring own(MAX_PATH, L'\0');
	for (;;) {
		// A truncated path returns the full buffer size, so only a smaller length proves that it
		// fit. Otherwise the buffer doubles, from 260 to 520 and so on.
		const DWORD length = GetModuleFileNameW(nullptr, own.data(), DWORD(own.size()));
		if (length < own.size()) {
			own.resize(length);
			break;
		}
		own.resize(own.size() * 2);
	}
	return std::filesystem::path(own).parent_path() / widen(p_name);
}

std::wstring quoted(const std::wstring &p_text) {
	return L"\"" + p_text + L"\"";
}

// Nulling the handle makes a second close harmless, as when the destructor runs after close_input.
void close_if_open(void *&p_handle) {
	if (p_handle != nullptr) {
		CloseHandle(p_handle);
		p_handle = nullptr;
	}
}

} // namespace

ChildProcess::ChildProcess(const std::string &p_executable, const std::vector<std::string> &p_arguments,
		const std::vector<uint8_t> &p_input) {
	const std::filesystem::path executable = helper_executable(p_executable);
	std::wstring command_line = quoted(executable.wstring());
	for (const std::string &argument : p_arguments) {
		command_line += L" " + quoted(widen(argument));
	}

	// Pipe ends are created inheritable so the child can receive its own. A child that also held
	// the write end of its input would never see that input end.
	SECURITY_ATTRIBUTES inheritable = { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
	HANDLE child_input = nullptr;
	HANDLE child_output = nullptr;
	if (!CreatePipe(&child_input, &_input, &inheritable, k_input_pipe_size)) {
		_start_error = GetLastError();
		return;
	}
	if (!CreatePipe(&_output, &child_output, &inheritable, 0)) {
		_start_error = GetLastError();
		CloseHandle(child_input);
		close_if_open(_input);
		return;
	}
	// The parent's own ends stay out of the child.
	SetHandleInformation(_input, HANDLE_FLAG_INHERIT, 0);
	SetHandleInformation(_output, HANDLE_FLAG_INHERIT, 0);
	if (!p_input.empty() && !write_input(p_input.data(), uint32_t(p_input.size()))) {
		_start_error = GetLastError();
		CloseHandle(child_input);
		CloseHandle(child_output);
		return;
	}

	STARTUPINFOW startup = {};
	startup.cb = sizeof(startup);
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = child_input;
	startup.hStdOutput = child_output;
	startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	PROCESS_INFORMATION information = {};
	// CreateProcessW may modify the command line, so it gets a writable buffer.
	if (CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
				&startup, &information)) {
		CloseHandle(information.hThread);
		_process = information.hProcess;
	} else {
		_start_error = GetLastError();
	}
	// Only the child holds its ends now, so its output ends when it does.
	CloseHandle(child_input);
	CloseHandle(child_output);
}

ChildProcess::~ChildProcess() {
	if (_process != nullptr) {
		// Termination is asynchronous, so the wait makes sure the child is gone before its handles
		// close.
		kill();
		wait();
	}
	close_if_open(_input);
	close_if_open(_output);
	close_if_open(_process);
}

bool ChildProcess::read_output(void *p_buffer, uint32_t p_length) {
	uint8_t *at = static_cast<uint8_t *>(p_buffer);
	while (p_length > 0) {
		DWORD read = 0;
		// A pipe may deliver less than asked, for example 3 bytes of 8 and then 5. On false the
		// buffer may be partly filled.
		if (!ReadFile(_output, at, p_length, &read, nullptr) || read == 0) {
			return false;
		}
		at += read;
		p_length -= read;
	}
	return true;
}

std::vector<uint8_t> ChildProcess::read_remaining_output() {
	std::vector<uint8_t> output;
	uint8_t chunk[4096];
	DWORD read = 0;
	while (ReadFile(_output, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
		output.insert(output.end(), chunk, chunk + read);
	}
	return output;
}

bool ChildProcess::write_input(const void *p_bytes, uint32_t p_length) {
	const uint8_t *at = static_cast<const uint8_t *>(p_bytes);
	while (p_length > 0) {
		DWORD written = 0;
		if (!WriteFile(_input, at, p_length, &written, nullptr) || written == 0) {
			return false;
		}
		at += written;
		p_length -= written;
	}
	return true;
}

void ChildProcess::close_input() {
	close_if_open(_input);
}

void ChildProcess::kill() {
	// wait then answers 9, unless the child had already exited.
	TerminateProcess(_process, 9);
}

uint32_t ChildProcess::wait() {
	// A child blocked on a full output pipe does not end, so large output has to be read before
	// waiting.
	WaitForSingleObject(_process, INFINITE);
	DWORD code = 0;
	GetExitCodeProcess(_process, &code);
	return code;
}

} // namespace ostrel::testing
