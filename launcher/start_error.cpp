/*
 * Turns a start failure into the text the player sees and displays it. An error code is looked up
 * as a system message and joined with its number, a fixed text is taken as it is, and both get the
 * same framing. Text stays UTF-8 until the message box needs UTF-16.
 */
#include "start_error.hpp"

#include "start_error_text.hpp"
#include "utf_text.hpp"

#include <windows.h>

namespace mirn {

namespace {

// Error codes with this bit are NT status values; their messages live in NTDLL.
constexpr std::uint32_t nt_status_bit = 0x10000000;
constexpr DWORD message_buffer_units = 2048;

} // namespace

std::string system_message(std::uint32_t p_code) {
	DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
	const void *source = nullptr;
	if ((p_code & nt_status_bit) != 0) {
		if (const HMODULE ntdll = GetModuleHandleW(L"NTDLL.DLL")) {
			// NTDLL lists its messages under the status value without this bit, so 0xD0000022 is
			// looked up as 0xC0000022.
			p_code &= ~nt_status_bit;
			source = ntdll;
			flags |= FORMAT_MESSAGE_FROM_HMODULE;
		}
	}
	wchar_t buffer[message_buffer_units];
	const DWORD length = FormatMessageW(flags, source, p_code, 0, buffer, message_buffer_units, nullptr);
	if (length == 0) {
		return system_message_unavailable(p_code, GetLastError());
	}
	return system_message_from_units(p_code, std::wstring_view(buffer, length));
}

std::string format_start_error(const StartFailure &p_failure) {
	if (!p_failure.is_os_error()) {
		return report_text(p_failure.text());
	}
	return report_text(os_error_failure_text(system_message(p_failure.code()), p_failure.code()));
}

void show_start_error(std::string_view p_report_text) {
	const std::wstring text = utf8_to_utf16(p_report_text);
	const std::wstring caption = utf8_to_utf16(start_error_caption);
	MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

} // namespace mirn
