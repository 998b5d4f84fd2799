// The texts of the start-failure report and the text conversions under them.

#include "start_error_text.hpp"
#include "utf_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the wording of the report and the UTF-16 and UTF-8 conversions on fixed input, with no
// system message looked up. The report tests go from the outer frame to the text of a single error
// code, including messages that cannot be used. The conversion tests then show the difference
// between the two directions: broken UTF-16 gives no result at all, while broken UTF-8 is replaced
// piece by piece.
TEST(launcher_start_error_text, report_around_a_fixed_failure) {
	EXPECT_EQ(mirn::report_text("The game executable is missing from bin. Extract the complete ZIP before starting."),
			"Mirn Ostrel could not start.\n\n"
			"The game executable is missing from bin. Extract the complete ZIP before starting.\n\n"
			"Extract the complete package to a writable folder outside Program Files.");
}

TEST(launcher_start_error_text, os_error_code_is_signed) {
	EXPECT_EQ(mirn::os_error_failure_text("Access denied.", 5), "Access denied. (os error 5)");
	// Codes from 0x80000000 up print as negative numbers: 0xC0000005 is 3221225477, less
	// 4294967296 gives -1073741819.
	EXPECT_EQ(mirn::os_error_failure_text("Crash.", 0xC0000005u), "Crash. (os error -1073741819)");
}

TEST(launcher_start_error_text, system_message_loses_its_trailing_white_space) {
	EXPECT_EQ(mirn::system_message_from_units(5, L"Access denied.\r\n"), "Access denied.");
	// Only the end is trimmed: leading spaces and the inner line break stay, while the ideographic
	// space and the no-break space count as white space.
	EXPECT_EQ(mirn::system_message_from_units(5, L"  Two\r\nlines \t\r\n\u3000\u00a0"), "  Two\r\nlines");
	EXPECT_EQ(mirn::system_message_from_units(5, L"Zugriff verweigert \u00e4\r\n"), "Zugriff verweigert \xc3\xa4");
	EXPECT_EQ(mirn::system_message_from_units(5, L"\r\n"), "");
}

TEST(launcher_start_error_text, system_message_with_an_unpaired_surrogate) {
	// The high surrogate is followed by a carriage return instead of a low surrogate. The whole
	// message is then given up, and the readable "A" is not kept.
	const wchar_t units[] = { L'A', static_cast<wchar_t>(0xD800), L'\r', L'\n' };
	EXPECT_EQ(mirn::system_message_from_units(0xC0000005u, std::wstring_view(units, 4)),
			"OS Error -1073741819 (FormatMessageW() returned invalid UTF-16)");
}

TEST(launcher_start_error_text, system_message_unavailable) {
	EXPECT_EQ(mirn::system_message_unavailable(12345, 317), "OS Error 12345 (FormatMessageW() returned error 317)");
}

TEST(launcher_utf_text, utf16_to_utf8) {
	// One character for each UTF-8 length from one to four bytes; the last is a surrogate pair in
	// UTF-16.
	EXPECT_EQ(mirn::utf16_to_utf8(L"a\u00e4\u20ac\U0001F600"), std::optional<std::string>("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"));
	const wchar_t lone_low[] = { static_cast<wchar_t>(0xDC00), L'a' };
	EXPECT_EQ(mirn::utf16_to_utf8(std::wstring_view(lone_low, 2)), std::nullopt);
	const wchar_t high_at_end[] = { L'a', static_cast<wchar_t>(0xDBFF) };
	EXPECT_EQ(mirn::utf16_to_utf8(std::wstring_view(high_at_end, 2)), std::nullopt);
}

TEST(launcher_utf_text, utf8_to_utf16) {
	EXPECT_EQ(mirn::utf8_to_utf16("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\n"), L"a\u00e4\u20ac\U0001F600\n");
	// A stray continuation byte, an overlong "/", an encoded surrogate and a cut sequence.
	EXPECT_EQ(mirn::utf8_to_utf16("\x80|\xc0\xaf|\xed\xa0\x80|\xe2\x82"), L"\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD");
}

} // namespace
