/*
 * Composes the wording of the start-failure report from values handed in, without calling the
 * system. Every error code is printed as a signed decimal, and a message that cannot be converted
 * or was never obtained is replaced by a line that still names the code.
 */
#include "start_error_text.hpp"

#include "utf_text.hpp"

#include <optional>

namespace mirn {

namespace {

std::string signed_decimal(std::uint32_t p_code) {
	// Codes with the top bit set come out negative: 0x80070005 prints as -2147024891, while 5
	// stays 5.
	return std::to_string(static_cast<std::int32_t>(p_code));
}

// Unicode White_Space; every such character lies in the Basic Multilingual Plane.
bool is_white_space(wchar_t p_unit) {
	switch (p_unit) {
		case 0x0009:
		case 0x000A:
		case 0x000B:
		case 0x000C:
		case 0x000D:
		case 0x0020:
		case 0x0085:
		case 0x00A0:
		case 0x1680:
		case 0x2028:
		case 0x2029:
		case 0x202F:
		case 0x205F:
		case 0x3000:
			return true;
		default:
			return p_unit >= 0x2000 && p_unit <= 0x200A;
	}
}

std::wstring_view without_trailing_white_space(std::wstring_view p_units) {
	// Only the end is trimmed, so line breaks inside a message remain; a message of nothing but
	// white space becomes empty.
	while (!p_units.empty() && is_white_space(p_units.back())) {
		p_units.remove_suffix(1);
	}
	return p_units;
}

} // namespace

std::string report_text(std::string_view p_failure_text) {
	std::string text = "Mirn Ostrel could not start.\n\n";
	text += p_failure_text;
	text += "\n\nExtract the complete package to a writable folder outside Program Files.";
	return text;
}

std::string os_error_failure_text(std::string_view p_system_message, std::uint32_t p_reported_code) {
	std::string text(p_system_message);
	text += " (os error " + signed_decimal(p_reported_code) + ")";
	return text;
}

std::string system_message_from_units(std::uint32_t p_code, std::wstring_view p_units) {
	std::optional<std::string> message = utf16_to_utf8(without_trailing_white_space(p_units));
	if (!message) {
		return "OS Error " + signed_decimal(p_code) + " (FormatMessageW() returned invalid UTF-16)";
	}
	return *message;
}

std::string system_message_unavailable(std::uint32_t p_code, std::uint32_t p_format_error) {
	return "OS Error " + signed_decimal(p_code) + " (FormatMessageW() returned error " + signed_decimal(p_format_error) + ")";
}

} // namespace mirn
