#pragma once

// Windows command lines: splitting the launcher's own, building the engine's.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirn {

// Splits a command line by the usual Windows rules: the program name first (quotes toggle, no
// escapes), then the arguments (backslashes escape only before a double quote; "" inside quotes is
// a literal quote). An empty line holds only the program name, which is then p_program_path.
std::vector<std::wstring> split_command_line(std::wstring_view p_line, std::wstring_view p_program_path);

// The engine's command line: the engine path in double quotes, then each argument written so that
// split_command_line gives it back unchanged.
std::wstring build_child_command_line(std::wstring_view p_engine_path, std::span<const std::wstring> p_arguments);

} // namespace mirn
