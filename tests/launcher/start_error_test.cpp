// The report text with the system's messages.

#include "start_error.hpp"
#include "launcher_driver.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Compares the start-failure report with messages taken from the running system. The expected text
// is put together from a fixed head and tail around the failure's own text, with the system's
// wording fetched at run time, so the tests do not depend on the display language. They cover a
// fixed text, an ordinary error code, an NT status code and a code that has no message.
const std::string report_head = "Mirn Ostrel could not start.\n\n";
const std::string report_tail = "\n\nExtract the complete package to a writable folder outside Program Files.";

TEST(launcher_start_error, fixed_failure) {
	EXPECT_EQ(mirn::format_start_error(mirn::StartFailure::fixed_text(mirn::text_cannot_locate_launcher_folder)),
			report_head + "Cannot locate the launcher directory." + report_tail);
}

TEST(launcher_start_error, error_code_with_the_system_message) {
	const std::string message = launcher_test::system_message_without_line_break(ERROR_ACCESS_DENIED);
	// An empty message would let the comparisons below pass without showing any system text.
	ASSERT_FALSE(message.empty());
	EXPECT_EQ(mirn::format_start_error(mirn::StartFailure::os_error(ERROR_ACCESS_DENIED)),
			report_head + message + " (os error 5)" + report_tail);
	EXPECT_EQ(mirn::system_message(ERROR_ACCESS_DENIED), message);
}

TEST(launcher_start_error, nt_status_codes_take_their_message_from_ntdll) {
	// STATUS_ACCESS_DENIED reported with the NT bit; NTDLL holds its message under 0xC0000022.
	const std::uint32_t reported = 0xD0000022u;
	wchar_t buffer[2048];
	// With both source flags set, FormatMessageW searches NTDLL's table first and then the
	// system's.
	DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
			GetModuleHandleW(L"NTDLL.DLL"), 0xC0000022u, 0, buffer, 2048, nullptr);
	std::string message;
	if (length == 0) {
		// The fallback names the code used for the lookup, 0xC0000022 as a signed number, while
		// the report's suffix keeps the reported 0xD0000022, which is -805306334.
		message = "OS Error -1073741790 (FormatMessageW() returned error " + std::to_string(GetLastError()) + ")";
	} else {
		while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L' ')) {
			--length;
		}
		message = launcher_test::to_utf8(std::wstring(buffer, length));
	}
	EXPECT_EQ(mirn::format_start_error(mirn::StartFailure::os_error(reported)),
			report_head + message + " (os error -805306334)" + report_tail);
}

TEST(launcher_start_error, code_without_a_message) {
	const std::uint32_t code = 0x2AAAAAAAu;
	wchar_t buffer[16];
	// Confirms that the system has no text for this code. The next line must read the last error
	// before another call can change it.
	ASSERT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 16, nullptr), 0u);
	const std::string error = std::to_string(GetLastError());
	EXPECT_EQ(mirn::system_message(code), "OS Error 715827882 (FormatMessageW() returned error " + error + ")");
}

} // namespace
