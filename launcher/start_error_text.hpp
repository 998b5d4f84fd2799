#pragma once

// The texts of the start-failure report (UTF-8).

#include <cstdint>
#include <string>
#include <string_view>

namespace mirn {

inline constexpr std::string_view start_error_caption = "Mirn Ostrel";

// "Mirn Ostrel could not start.", an empty line, the failure, an empty line and the advice.
std::string report_text(std::string_view p_failure_text);

// The system message, then " (os error <code as a signed 32-bit number>)".
std::string os_error_failure_text(std::string_view p_system_message, std::uint32_t p_reported_code);

// The message from the UTF-16 units FormatMessageW wrote for p_code: converted to UTF-8 with its
// trailing white space (the line break every system message ends with) removed.
std::string system_message_from_units(std::uint32_t p_code, std::wstring_view p_units);

// What stands in for the message when FormatMessageW fails with p_format_error.
std::string system_message_unavailable(std::uint32_t p_code, std::uint32_t p_format_error);

} // namespace mirn
