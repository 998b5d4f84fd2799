#pragma once

// The start-failure report: the launcher's only user interface.

#include "start_failure.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace mirn {

// The system's message for a Windows error code, without its trailing line break.
std::string system_message(std::uint32_t p_code);

// The whole report text (UTF-8) for a start failure.
std::string format_start_error(const StartFailure &p_failure);

// Shows the report in a modal error box under the caption "Mirn Ostrel" and returns when it closes
// (at once where no desktop can show it).
void show_start_error(std::string_view p_report_text);

} // namespace mirn
