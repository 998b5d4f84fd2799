/*
 * Collects what the launcher was started with and runs the engine as a child process until it
 * ends. Arguments and environment are read from the system as copies, and the standard handles are
 * duplicated so that the child can inherit them. run_engine starts the child, closes those
 * duplicates, waits without a time limit and returns the exit code, or the error code of the
 * system call that failed.
 */
#include "win32_engine_process.hpp"

#include "command_line.hpp"
#include "win32_handle.hpp"

#include <windows.h>

#include <array>
#include <vector>

namespace mirn {

namespace {

// Inheritable copies of the launcher's standard input, output and error; a missing one stays empty.
struct InheritedStandardHandles {
	std::array<OwnedHandle, 3> copies;
	bool any = false;
};

StepResult<InheritedStandardHandles> inherit_standard_handles() {
	constexpr std::array<DWORD, 3> which = { STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE };
	InheritedStandardHandles handles;
	for (std::size_t i = 0; i < which.size(); ++i) {
		const HANDLE own = GetStdHandle(which[i]);
		if (!is_valid_handle(own)) {
			continue;
		}
		HANDLE copy = nullptr;
		// TRUE makes the duplicate inheritable; with DUPLICATE_SAME_ACCESS the access argument of
		// 0 is ignored.
		if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
			return StartFailure::os_error(GetLastError());
		}
		handles.copies[i] = OwnedHandle(copy);
		handles.any = true;
	}
	return handles;
}

} // namespace

std::vector<std::wstring> launcher_arguments(std::wstring_view p_executable) {
	const wchar_t *line = GetCommandLineW();
	std::vector<std::wstring> arguments = split_command_line(line != nullptr ? line : L"", p_executable);
	// split_command_line returns at least the program name, even for an empty line, so there is a
	// first element to erase.
	arguments.erase(arguments.begin());
	return arguments;
}

std::wstring launcher_environment() {
	wchar_t *strings = GetEnvironmentStringsW();
	if (strings == nullptr) {
		return std::wstring(2, L'\0');
	}
	const wchar_t *end = strings;
	// Hops from string to string until it meets the empty one that ends the block. For "A=1", NUL,
	// "B=2", NUL, NUL it stops at index 8, and the copy below takes 9 units, final NUL included.
	while (*end != L'\0') {
		end += wcslen(end) + 1;
	}
	std::wstring block(static_cast<const wchar_t *>(strings), end + 1);
	FreeEnvironmentStringsW(strings);
	return block;
}

StepResult<std::uint32_t> run_engine(const EngineStart &p_start) {
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	StepResult<InheritedStandardHandles> standard = inherit_standard_handles();
	if (standard.failed()) {
		return standard.failure();
	}
	if (standard.value().any) {
		startup.dwFlags = STARTF_USESTDHANDLES;
		startup.hStdInput = standard.value().copies[0].get();
		startup.hStdOutput = standard.value().copies[1].get();
		startup.hStdError = standard.value().copies[2].get();
	}

	// CreateProcessW may write to its command line, so it gets a modifiable buffer, and the NUL
	// has to be added by hand.
	std::vector<wchar_t> command_line(p_start.command_line.begin(), p_start.command_line.end());
	command_line.push_back(L'\0');
	PROCESS_INFORMATION started{};
	const BOOL created = CreateProcessW(p_start.engine_path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
			CREATE_UNICODE_ENVIRONMENT, const_cast<wchar_t *>(p_start.environment_block.c_str()), p_start.working_folder.c_str(), &startup, &started);
	// Read before the handles are closed, since those calls could overwrite the error value.
	const DWORD create_error = GetLastError();
	// A started child holds its own inherited handles by now, so the launcher does not keep these
	// duplicates open while it waits.
	for (OwnedHandle &copy : standard.value().copies) {
		copy.close();
	}
	if (!created) {
		return StartFailure::os_error(create_error);
	}
	const OwnedHandle process(started.hProcess);
	const OwnedHandle thread(started.hThread);

	if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
		return StartFailure::os_error(GetLastError());
	}
	DWORD exit_code = 0;
	if (!GetExitCodeProcess(process.get(), &exit_code)) {
		return StartFailure::os_error(GetLastError());
	}
	return static_cast<std::uint32_t>(exit_code);
}

} // namespace mirn
