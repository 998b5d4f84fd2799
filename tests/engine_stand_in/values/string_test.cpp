/*
 * Checks how String decodes, encodes, searches, changes case, parses numbers, formats them and
 * handles paths, including the errors and warnings it logs. Most tests run a table of inputs
 * through one method and compare exact results, often as UTF-8 bytes through text(). The engine
 * message log is state shared between tests, so the fixture empties it before each one, and a test
 * that counts messages row by row empties it again in its loop.
 */
#include "godot_cpp/variant/string.hpp"

#include "stand_in/engine_log.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

using godot::String;
namespace stand_in = godot::stand_in;

namespace {

// The pointer from get_data() belongs to a temporary that lives until the end of the statement, so
// the bytes are copied into a std::string here. That copy stops at the first NUL, which makes this
// helper unfit for texts that hold code point zero.
std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

class StringTest : public ::testing::Test {
protected:
	void SetUp() override { stand_in::clear_engine_messages(); }
};

TEST_F(StringTest, LatinOneConstructorMapsEveryByteToItsCodePoint) {
	// Byte E9 becomes the single code point U+00E9, which UTF-8 then writes as two bytes, so four
	// code points give five bytes.
	const String s("caf\xE9");
	ASSERT_EQ(s.length(), 4);
	EXPECT_EQ(s[3], char32_t(0xE9));
	EXPECT_EQ(std::string(s.utf8().get_data()), "caf\xC3\xA9");
}

TEST_F(StringTest, Utf8AndUtf16RoundTrip) {
	// The four characters take 1, 2, 3 and 4 bytes in UTF-8, which makes the 10 bytes checked
	// below.
	const String s = String::utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
	ASSERT_EQ(s.length(), 4);
	EXPECT_EQ(s[1], char32_t(0xE9));
	EXPECT_EQ(s[2], char32_t(0x20AC));
	EXPECT_EQ(s[3], char32_t(0x1F600));
	EXPECT_EQ(std::string(s.utf8().get_data()), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
	EXPECT_EQ(s.utf8().length(), 10);

	const godot::Char16String wide = s.utf16();
	// U+1F600 lies beyond 16 bits and needs a surrogate pair: less 0x10000 it is 0xF600, whose
	// upper ten bits give 0xD800 + 0x3D = 0xD83D and lower ten 0xDC00 + 0x200 = 0xDE00. Three
	// single units and the pair make five.
	ASSERT_EQ(wide.length(), 5);
	EXPECT_EQ(wide.get_data()[3], char16_t(0xD83D));
	EXPECT_EQ(wide.get_data()[4], char16_t(0xDE00));
	EXPECT_EQ(wide.get_data()[5], char16_t(0)); // NUL-terminated
	EXPECT_EQ(String::utf16(wide.get_data()), s);
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
}

TEST_F(StringTest, WideTextIsUtf16OnWindowsAndUtf32Elsewhere) {
	const String s(L"a\U0001F600");
	ASSERT_EQ(s.length(), 2);
	EXPECT_EQ(s[1], char32_t(0x1F600));
	const godot::CharWideString wide = s.wide_string();
	// With a two-byte wchar_t the second character takes a surrogate pair, so there are three
	// units for two code points.
	EXPECT_EQ(wide.length(), sizeof(wchar_t) == 2 ? 3 : 2);
	EXPECT_EQ(String(wide.get_data()), s);
}

// Decoding never yields U+0000, but a String can hold it (godot-cpp writes through ptrw()):
// length, searching and the encoders count it like any other code point.
TEST_F(StringTest, CodePointZeroHeldInAStringIsCounted) {
	// A std::u32string carries its own length, so the zero in the middle does not end the text as
	// it would in a plain literal.
	const String s(std::u32string(U"ab") + char32_t(0) + U"c");
	ASSERT_EQ(s.length(), 4);
	EXPECT_EQ(s[2], char32_t(0));
	EXPECT_EQ(s.utf8().length(), 4);
	EXPECT_EQ(s.utf16().length(), 4);
	EXPECT_NE(s, String("abc"));
	EXPECT_EQ(s.find_char(0), 2);
	EXPECT_EQ((s + String("d")).length(), 5);
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
}

TEST_F(StringTest, SearchingAndSlicing) {
	const String s = "accounts/journal/accounts";
	EXPECT_EQ(s.find("accounts"), 0);
	// Starting at 1 skips the match at 0, and the next one begins after "accounts/" (9) and
	// "journal/" (8), at 17.
	EXPECT_EQ(s.find("accounts", 1), 17);
	// An empty text is not found by find(), although begins_with("") below is true.
	EXPECT_EQ(s.find(""), -1);
	EXPECT_EQ(s.find("x", -1), -1);
	EXPECT_EQ(s.rfind("accounts"), 17);
	// The start is the last position where a match may begin, so 16 rules out the one at 17.
	EXPECT_EQ(s.rfind("accounts", 16), 0);
	EXPECT_EQ(s.find_char('/'), 8);
	EXPECT_EQ(s.rfind_char('/'), 16);
	EXPECT_TRUE(s.begins_with("acc"));
	EXPECT_FALSE(String("ac").begins_with("acc"));
	EXPECT_TRUE(s.ends_with("nts"));
	EXPECT_TRUE(s.begins_with(""));
	EXPECT_EQ(text(s.substr(9, 7)), "journal");
	EXPECT_EQ(text(s.substr(17)), "accounts");
	// The text has 25 code points, so a length of 100 from position 20 is cut to the five that
	// remain.
	EXPECT_EQ(text(s.substr(20, 100)), "ounts");
	EXPECT_EQ(text(s.substr(-1, 3)), "");
	EXPECT_EQ(text(s.substr(3, 0)), "");
	EXPECT_EQ(text(String("a/b/c").replace("/", "\\")), "a\\b\\c");
	// Matches do not overlap: the first two letters become "b" and the third is left over.
	EXPECT_EQ(text(String("aaa").replace("aa", "b")), "ba");
	EXPECT_EQ(text("pre" + String("fix") + "ed"), "prefixed");
}

TEST_F(StringTest, CaseMappingCoversAsciiAndTheEngineUnicodeTable) {
	EXPECT_EQ(text(String("Particle_9").to_upper()), "PARTICLE_9");
	// The literal is split after \xB1 because the C that follows is a hex digit and would be read
	// as part of the escape.
	EXPECT_EQ(text(String::utf8("PART\xC4\xB1" "CLE").to_upper()), "PARTICLE"); // U+0131 dotless i
	EXPECT_EQ(text(String::utf8("\xC5\xBF").to_upper()), "S"); // U+017F long s
	// The second letter, U+00FF, maps to U+0178, so upper-casing can leave the Latin-1 range.
	EXPECT_EQ(text(String::utf8("\xC3\xA9\xC3\xBF\xCE\xB1\xD0\xB6").to_upper()), "\xC3\x89\xC5\xB8\xCE\x91\xD0\x96");
	EXPECT_EQ(text(String::utf8("\xC3\x89\xC4\x80\xD0\x96").to_lower()), "\xC3\xA9\xC4\x81\xD0\xB6");
	EXPECT_EQ(text(String::utf8("\xC3\x97\xC3\xB7").to_upper()), "\xC3\x97\xC3\xB7"); // × and ÷ have no case
}

// "prints" tells whether the parse must log exactly one message.
struct ToIntCase {
	const char *text;
	int64_t expected;
	bool prints;
};

TEST_F(StringTest, ToIntIsTheEngineLenientParse) {
	// Digits are gathered past other characters until a '.', so "a1b2" gives 12 and "3.9" gives 3.
	// A '-' flips the sign only while the value is still 0: "--7" flips twice, "-0-5" flips again
	// after the zero, and "1-2" ignores it. The two limits of int64_t parse silently, while one
	// step beyond either clamps and logs.
	const ToIntCase cases[] = {
		{ "", 0, false },
		{ "42", 42, false },
		{ "-42", -42, false },
		{ "a1b2", 12, false },
		{ "3.9", 3, false },
		{ ".5", 0, false },
		{ "1-2", 12, false },
		{ "--7", 7, false },
		{ "-0-5", 5, false },
		{ " +8 ", 8, false },
		{ "x", 0, false },
		{ "9223372036854775807", INT64_MAX, false },
		{ "-9223372036854775808", INT64_MIN, false },
		{ "9223372036854775808", INT64_MAX, true },
		{ "-9223372036854775809", INT64_MIN, true },
		{ "99999999999999999999", INT64_MAX, true },
	};
	for (const ToIntCase &c : cases) {
		stand_in::clear_engine_messages();
		EXPECT_EQ(String(c.text).to_int(), c.expected) << c.text;
		EXPECT_EQ(stand_in::engine_message_count(), c.prints ? 1u : 0u) << c.text;
	}
	stand_in::clear_engine_messages();
	String("9223372036854775808").to_int();
	EXPECT_NE(stand_in::engine_messages()[0].text.find("Cannot represent 9223372036854775808 as a 64-bit signed integer, since the value is too large."), std::string::npos);
}

struct ToFloatCase {
	const char *text;
	double expected;
};

TEST_F(StringTest, ToFloatParsesTheLeadingNumberOnly) {
	// Spaces, tabs and newlines before the number are skipped but "\r" is not, so "\r3" gives 0.
	// Words such as "inf" are not numbers here, and "0x10" ends at the x.
	const ToFloatCase cases[] = {
		{ "", 0.0 },
		{ "1.5", 1.5 },
		{ "  -2.25e2", -225.0 },
		{ "\t\n3", 3.0 },
		{ "\r3", 0.0 },
		{ "abc", 0.0 },
		{ "1e", 1.0 },
		// An exponent mark without digits is not part of the number.
		{ "1.5e", 1.5 },
		{ "1.5E+", 1.5 },
		{ "-2.5e-", -2.5 },
		{ "3ex", 3.0 },
		{ "1e+2x", 100.0 },
		{ "2E-1", 0.2 },
		{ ".5", 0.5 },
		{ "5.", 5.0 },
		{ "+.25", 0.25 },
		{ "1.5.5", 1.5 },
		{ "inf", 0.0 },
		{ "nan", 0.0 },
		{ "0x10", 0.0 },
		{ "12abc", 12.0 },
		{ "1e400", INFINITY },
		{ "1e-400", 0.0 },
	};
	for (const ToFloatCase &c : cases) {
		EXPECT_EQ(String(c.text).to_float(), c.expected) << c.text;
	}
	// Negative zero compares equal to zero, so only the sign bit can show that a lone "-" keeps
	// its sign.
	EXPECT_TRUE(std::signbit(String("-").to_float()));
	EXPECT_EQ(stand_in::engine_message_count(), 0u);

	// 1e400 in the table overflows to infinity without a message, whereas this larger exponent
	// also logs a warning.
	EXPECT_EQ(String("1e600").to_float(), INFINITY);
	ASSERT_EQ(stand_in::engine_message_count(), 1u);
	EXPECT_EQ(stand_in::engine_messages()[0].text, "Exponent too high");
	EXPECT_TRUE(stand_in::engine_messages()[0].warning);
}

TEST_F(StringTest, NumberFormatting) {
	EXPECT_EQ(text(String::num_int64(-1234)), "-1234");
	// The lowest value has no positive counterpart in int64_t, so formatting cannot simply negate
	// it and print the digits.
	EXPECT_EQ(text(String::num_int64(INT64_MIN)), "-9223372036854775808");
	EXPECT_EQ(text(String::num_int64(255, 16, true)), "FF");
	EXPECT_EQ(text(String::num(1.5)), "1.5");
	EXPECT_EQ(text(String::num(2.0)), "2");
	EXPECT_EQ(text(String::num(0.126, 2)), "0.13");
	EXPECT_EQ(text(String::num(NAN)), "nan");
	EXPECT_EQ(text(String::num(-INFINITY)), "-inf");
	EXPECT_EQ(text(String::num_real(2.0)), "2.0");
	EXPECT_EQ(text(String::num_real(0.1)), "0.1");
	// Widened to double, 0.1f is about 0.1000000015, so the short text requires formatting at
	// float precision.
	EXPECT_EQ(text(String::num_real(0.1f)), "0.1");
	EXPECT_EQ(text(String::num_real(INFINITY)), "inf");
	EXPECT_EQ(text(String::num_real(-INFINITY)), "-inf");
	EXPECT_EQ(text(String::num_real(float(NAN))), "nan");
}

struct PathCase {
	const char *path;
	const char *expected;
};

TEST_F(StringTest, SimplifyPathKeepsDrivesAndResolvesDotDot) {
	// In "/a/b/../../../c" two ".." remove b and a, and the third is dropped at the root. In a
	// relative path the surplus stays: "a/../../x" gives "../x".
	const PathCase cases[] = {
		// A drive written with backslashes only is no drive: ".." can remove "C:".
		{ "C:\\a\\..\\accounts", "C:/accounts" },
		{ "C:\\..\\accounts", "accounts" },
		{ "C:\\..\\..\\accounts", "accounts" },
		// An absolute path loses every ".." that would climb above its root; "res://" keeps them.
		{ "C:/..\\accounts", "C:/accounts" },
		{ "C:/../../x.lock", "C:/x.lock" },
		{ "/a/b/../../../c", "/c" },
		{ "\\..\\x", "\\x" },
		{ "user://../x", "user://x" },
		{ "res://../x", "res://../x" },
		{ "res://a/../../x", "res://../x" },
		{ "C:/a/./b//c/", "C:/a/b/c" },
		{ "C:\\a/b", "C:\\a/b" },
		{ "C:", "C:" },
		{ "\\\\server\\share\\..\\x", "\\\\server/x" },
		{ "//server/a/../../b", "//b" },
		{ "//../b", "//b" },
		{ "\\a\\b", "\\a/b" },
		{ "res://a/../b", "res://b" },
		{ "a:b://c", "a:b:/c" },
		{ "../../x", "../../x" },
		{ "a/../../x", "../x" },
		{ "./", "" },
		{ "", "" },
	};
	for (const PathCase &c : cases) {
		EXPECT_EQ(text(String(c.path).simplify_path()), c.expected) << c.path;
	}
}

TEST_F(StringTest, PathQueries) {
	// Here "expected" holds a truth value as "1" or "0". A drive needs a separator after its colon
	// to be absolute, so "C:" alone is not.
	const PathCase absolute[] = { { "C:\\x", "1" }, { "ab:/c", "1" }, { "/x", "1" }, { "\\", "1" }, { "/", "1" },
		{ "a", "0" }, { "", "0" }, { "x/y", "0" }, { "C:", "0" } };
	for (const PathCase &c : absolute) {
		EXPECT_EQ(String(c.path).is_absolute_path(), c.expected[0] == '1') << c.path;
	}

	const PathCase files[] = { { "a/b\\c.txt", "c.txt" }, { "abc", "abc" }, { "a/", "" }, { "\\\\srv\\f", "f" } };
	for (const PathCase &c : files) {
		EXPECT_EQ(text(String(c.path).get_file()), c.expected) << c.path;
	}

	// A root keeps its slash, as in "C:/b.txt" to "C:/", while deeper folders lose theirs and a
	// bare name has no folder.
	const PathCase base_dirs[] = { { "C:/a/b.txt", "C:/a" }, { "C:/b.txt", "C:/" }, { "/a", "/" }, { "a/b/c", "a/b" },
		{ "abc", "" }, { "//server/share/x/y", "//server/share/x" }, { "res://a/b", "res://a" } };
	for (const PathCase &c : base_dirs) {
		EXPECT_EQ(text(String(c.path).get_base_dir()), c.expected) << c.path;
	}

	// An empty base adds no slash, otherwise the relative "x" would turn into the absolute "/x".
	EXPECT_EQ(text(String("").path_join("x")), "x");
	EXPECT_EQ(text(String("a/").path_join("b")), "a/b");
	EXPECT_EQ(text(String("a").path_join("/b")), "a/b");
	EXPECT_EQ(text(String("a").path_join("b")), "a/b");
	EXPECT_EQ(text(String("a\\").path_join("b")), "a\\/b"); // a trailing backslash is not a separator
}

} // namespace
