#pragma once

// The process calls of the launcher: its own command line and environment, and the engine's run.

#include "start_failure.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirn {

// The launcher's own arguments, its command line split with the program name dropped.
std::vector<std::wstring> launcher_arguments(std::wstring_view p_executable);

// The launcher's environment block, NUL-separated entries with one more NUL at the end.
std::wstring launcher_environment();

struct EngineStart {
	std::wstring engine_path;
	std::wstring command_line;
	std::wstring environment_block;
	std::wstring working_folder;
};

// Starts the engine with the launcher's standard handles, waits for it without limit and answers its
// exit code.
StepResult<std::uint32_t> run_engine(const EngineStart &p_start);

} // namespace mirn
