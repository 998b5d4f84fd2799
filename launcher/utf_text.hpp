#pragma once

// UTF-16 (Windows text) and UTF-8 (the launcher's own text) conversions.

#include <optional>
#include <string>
#include <string_view>

namespace mirn {

// Nothing when p_text holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::wstring_view p_text);

// Bytes that are not valid UTF-8 become U+FFFD.
std::wstring utf8_to_utf16(std::string_view p_text);

} // namespace mirn
