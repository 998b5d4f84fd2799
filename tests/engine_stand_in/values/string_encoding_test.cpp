// String's Unicode conversions against the engine's rules, as tables: what each input decodes
// to, and every message the engine prints on the way. Expected values are worked out by hand
// from the engine's decoders, byte by byte.

#include "godot_cpp/variant/string.hpp"

#include "stand_in/engine_log.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using godot::String;
namespace stand_in = godot::stand_in;

namespace {

// The two prefixes do not tell whether U+FFFD appears in the result: a wrong continuation byte is
// reported with NOTED and still decodes to U+FFFD. The three escaped bytes are U+FFFD itself in
// UTF-8.
const std::string LOST = "Unicode parsing error, some characters were replaced with \xEF\xBF\xBD (U+FFFD): ";
const std::string NOTED = "Unicode parsing error: ";

constexpr char32_t FFFD = 0xfffd;

// Returning the texts in log order lets one vector comparison check wording, order and number
// together. An entry logged as a warning fails the test here, but the collection goes on.
std::vector<std::string> printed() {
	std::vector<std::string> texts;
	for (const stand_in::EngineMessage &message : stand_in::engine_messages()) {
		EXPECT_FALSE(message.warning) << message.text;
		texts.push_back(message.text);
	}
	return texts;
}

std::u32string code_points(const String &p_string) {
	return p_string.code_points();
}

// Code points as hexadecimal, for readable failures.
std::string shown(const std::u32string &p_text) {
	std::string text;
	for (const char32_t c : p_text) {
		// The longest piece is a space, eight hexadecimal digits and the terminator, ten bytes in
		// all, so a full 32-bit value fits.
		char digits[12];
		std::snprintf(digits, sizeof(digits), "%s%x", text.empty() ? "" : " ", uint32_t(c));
		text += digits;
	}
	return text;
}

class StringEncodingTest : public ::testing::Test {
protected:
	// The message log outlives a single test, so it is emptied before each one. Tests that loop
	// over a table clear it again for every row.
	void SetUp() override { stand_in::clear_engine_messages(); }
};

struct Utf8Case {
	// A std::string can carry a NUL, but only when it is built with an explicit length, as the
	// rows with an embedded NUL are.
	std::string bytes;
	int64_t length; // -1: up to the first NUL
	std::u32string decoded;
	std::vector<std::string> messages;
};

TEST_F(StringEncodingTest, Utf8DecodingStopsAtNulSkipsABomAndReplacesEveryMalformedPart) {
	// Some literals are split, as in "\xEF\xBB\xBF" "ab", because a hexadecimal escape takes in
	// every hexadecimal digit that follows it, and 'a' and 'b' are such digits. In the first row
	// C3 A9 gives 3 * 64 + 0x29 = 0xe9. In the F5 row, 65533 is U+FFFD written in decimal, while
	// the bytes in the other messages are in hexadecimal.
	const Utf8Case cases[] = {
		{ "a\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF", -1, U"a\u00e9\u20ac\U0010ffff", {} },
		{ "ab", 1, U"a", {} },
		{ "", 0, U"", {} },
		// A NUL ends the text even inside the given length.
		{ std::string("ab\0c", 4), 4, U"ab", {} },
		{ std::string("\xC3\0A", 3), 3, { FFFD }, { NOTED + "Byte 0 is not a correct continuation byte after c3" } },
		{ std::string("\xE2\0", 2), 2, { FFFD }, { LOST + "Missing e2 UTF-8 continuation byte" } },
		// A BOM is dropped at the start only, and only when three bytes can hold it.
		{ "\xEF\xBB\xBF" "ab", -1, U"ab", {} },
		{ "\xEF\xBB\xBF" "ab", 5, U"ab", {} },
		{ "a\xEF\xBB\xBF", -1, U"a\ufeff", {} },
		{ "\xEF\xBB", 2, { FFFD, FFFD }, { LOST + "Missing ef bb UTF-8 continuation byte", LOST + "Invalid UTF-8 leading byte (bb)" } },
		// Overlong forms: the two-byte form is decoded and refused; longer ones fail their second byte.
		{ "\xC0\x80", -1, { FFFD, FFFD }, { NOTED + "Overlong encoding (c0 80)", LOST + "Invalid UTF-8 leading byte (80)" } },
		{ "\xC1\xBF" "a", -1, { FFFD, FFFD, 'a' }, { NOTED + "Overlong encoding (c1 bf)", LOST + "Invalid UTF-8 leading byte (bf)" } },
		{ "\xE0\x80\xAF", -1, { FFFD, FFFD, FFFD },
				{ NOTED + "Byte 80 is not a correct continuation byte after e0", LOST + "Invalid UTF-8 leading byte (80)",
						LOST + "Invalid UTF-8 leading byte (af)" } },
		// Surrogates written in UTF-8.
		{ "\xED\xA0\x80", -1, { FFFD, FFFD, FFFD },
				{ NOTED + "Byte a0 is not a correct continuation byte after ed", LOST + "Invalid UTF-8 leading byte (a0)",
						LOST + "Invalid UTF-8 leading byte (80)" } },
		{ "\xED\x9F\xBF", -1, U"\ud7ff", {} },
		// Past U+10FFFF: F4 fails its second byte; F5 to F7 decode, and the engine reports the
		// value after replacing it.
		{ "\xF4\x90\x80\x80", -1, { FFFD, FFFD, FFFD, FFFD },
				{ NOTED + "Byte 90 is not a correct continuation byte after f4", LOST + "Invalid UTF-8 leading byte (90)",
						LOST + "Invalid UTF-8 leading byte (80)", LOST + "Invalid UTF-8 leading byte (80)" } },
		{ "\xF5\x80\x80\x80", -1, { FFFD, FFFD, FFFD, FFFD },
				{ LOST + "Invalid unicode codepoint (65533)", LOST + "Invalid UTF-8 leading byte (80)",
						LOST + "Invalid UTF-8 leading byte (80)", LOST + "Invalid UTF-8 leading byte (80)" } },
		// Lead bytes that start nothing.
		{ "\xFF", -1, { FFFD }, { LOST + "Invalid UTF-8 leading byte (ff)" } },
		{ "\xF8\x88\x80\x80\x80", 1, { FFFD }, { LOST + "Invalid UTF-8 leading byte (f8)" } },
		{ "a\xFF\xC3", -1, { 'a', FFFD, FFFD }, { LOST + "Invalid UTF-8 leading byte (ff)", LOST + "Missing c3 UTF-8 continuation byte" } },
		// Cut short: only the lead byte goes into the U+FFFD; the right continuation bytes follow
		// as bytes that start nothing.
		{ "a\xE2\x82", -1, { 'a', FFFD, FFFD }, { LOST + "Missing e2 82 UTF-8 continuation byte", LOST + "Invalid UTF-8 leading byte (82)" } },
		{ "\xF0\x9F\x98", -1, { FFFD, FFFD, FFFD },
				{ LOST + "Missing f0 9f 98 UTF-8 continuation byte", LOST + "Invalid UTF-8 leading byte (9f)",
						LOST + "Invalid UTF-8 leading byte (98)" } },
		{ "\xE2\x82\xAC", 2, { FFFD, FFFD }, { LOST + "Missing e2 82 UTF-8 continuation byte", LOST + "Invalid UTF-8 leading byte (82)" } },
		// A wrong continuation byte: a right prefix of a longer sequence becomes one U+FFFD.
		{ "\xC2" "A", -1, U"\ufffdA", { NOTED + "Byte 41 is not a correct continuation byte after c2" } },
		{ "\xE2\x82" "A", -1, U"\ufffdA", { NOTED + "Byte 41 is not a correct continuation byte after e2 82" } },
		{ "\xF0\x9F" "A", -1, U"\ufffdA", { NOTED + "Byte 41 is not a correct continuation byte after f0 9f" } },
		{ "\xF0\x9F\x98" "A", -1, U"\ufffdA", { NOTED + "Byte 41 is not a correct continuation byte after f0 9f 98" } },
	};
	for (const Utf8Case &c : cases) {
		// The bytes are read as unsigned char because a signed char would widen C3 to ffffffc3 in
		// the trace.
		SCOPED_TRACE(shown(std::u32string(reinterpret_cast<const unsigned char *>(c.bytes.data()),
				reinterpret_cast<const unsigned char *>(c.bytes.data()) + c.bytes.size())));
		stand_in::clear_engine_messages();
		// A length of -1 relies on the NUL that std::string keeps after its data.
		const String decoded = String::utf8(c.bytes.data(), c.length);
		// Both sides go through shown() so that a failure prints hexadecimal values, even for
		// surrogates and other code points that have no readable form.
		EXPECT_EQ(shown(code_points(decoded)), shown(c.decoded));
		EXPECT_EQ(printed(), c.messages);
	}
	EXPECT_TRUE(String::utf8(nullptr).is_empty());
}

struct Utf16Case {
	std::u16string units;
	// The length counts 16-bit units, and -1 again means up to the first NUL.
	int64_t length;
	std::u32string decoded;
	std::vector<std::string> messages;
};

TEST_F(StringEncodingTest, Utf16DecodingKeepsUnpairedSurrogatesAndFollowsTheBom) {
	// D83D DE00 gives 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600. After the swapped mark FFFE, the
	// units 6100 3DD8 00DE are read as 0061 D83D DE00, which is the same text. A lone lead does
	// not use up the unit after it: in D800 D83D DE00 the first is reported and the other two
	// still form a pair. For a lone trail the message names the unit before it, or 0 at the start.
	const Utf16Case cases[] = {
		{ u"a\xD83D\xDE00", -1, U"a\U0001f600", {} },
		{ std::u16string(u"a\0b", 3), 3, U"a", {} },
		{ u"ab", 1, U"a", {} },
		// A BOM at the start is dropped; a swapped one swaps every unit after it.
		{ u"\xFEFF" u"a", -1, U"a", {} },
		{ u"\xFFFE\x6100\x3DD8\x00DE", -1, U"a\U0001f600", {} },
		{ u"a\xFEFF", -1, U"a\ufeff", {} },
		{ u"\xFEFF" u"a", 0, U"", {} },
		// Unpaired surrogates stay in the String; the engine names the units around them.
		{ u"\xDC00" u"a", -1, U"\xdc00" U"a", { NOTED + "Unpaired trail surrogate (0 [lead?] dc00)" } },
		{ u"a\xDC00", -1, U"a\xdc00", { NOTED + "Unpaired trail surrogate (61 [lead?] dc00)" } },
		{ u"\xDC00\xDC01", -1, U"\xdc00\xdc01",
				{ NOTED + "Unpaired trail surrogate (0 [lead?] dc00)", NOTED + "Unpaired trail surrogate (dc00 [lead?] dc01)" } },
		{ u"\xD800\xD83D\xDE00", -1, U"\xd800\U0001f600", { NOTED + "Unpaired lead surrogate (d800 [trail?] d83d)" } },
		{ u"a\xD800", -1, U"a\xd800", { NOTED + "Unpaired lead surrogate (d800 [eol])" } },
		{ std::u16string(u"\xD800\0a", 3), 3, U"\xd800", { NOTED + "Unpaired lead surrogate (d800 [eol])" } },
		{ u"\xD800\xDBFF", -1, U"\xd800\xdbff",
				{ NOTED + "Unpaired lead surrogate (d800 [trail?] dbff)", NOTED + "Unpaired lead surrogate (dbff [eol])" } },
	};
	for (const Utf16Case &c : cases) {
		// Each unit is widened by itself, so the trace shows the raw input, with pairs left
		// undecoded.
		SCOPED_TRACE(shown(std::u32string(c.units.begin(), c.units.end())));
		stand_in::clear_engine_messages();
		const String decoded = String::utf16(c.units.data(), c.length);
		EXPECT_EQ(shown(code_points(decoded)), shown(c.decoded));
		EXPECT_EQ(printed(), c.messages);
	}
	EXPECT_TRUE(String::utf16(nullptr).is_empty());
	// The constructor from UTF-16 text drops the mark at the start just as String::utf16 does.
	EXPECT_EQ(String(u"\xFEFF" u"ok"), String("ok"));
}

TEST_F(StringEncodingTest, CodePointsGivenAsSuchLoseNulSurrogatesAndValuesPastTheLastPlane) {
	// The final 0 ends the text for the constructor, which gets no length. 0x10ffff is the last
	// value kept and 0x110000 the first one replaced.
	const char32_t text[] = { 'a', 0xd800, 0x110000, 0x10ffff, 0xdfff, 'b', 0 };
	EXPECT_EQ(shown(code_points(String(text))), shown({ 'a', FFFD, FFFD, 0x10ffff, FFFD, 'b' }));
	EXPECT_EQ(printed(), (std::vector<std::string>{ LOST + "Unpaired surrogate (d800)", LOST + "Invalid unicode codepoint (110000)",
								 LOST + "Unpaired surrogate (dfff)" }));

	// A null message marks a code point that is kept silently. The others hold only the end of the
	// message, and the loop puts LOST in front.
	const struct {
		char32_t given;
		char32_t kept;
		const char *message;
	} single[] = {
		{ 0x1f600, 0x1f600, nullptr },
		{ 0, FFFD, "Unexpected NUL character" },
		{ 0xdbff, FFFD, "Unpaired surrogate (dbff)" },
		{ 0x110000, FFFD, "Invalid unicode codepoint (110000)" },
	};
	for (const auto &c : single) {
		SCOPED_TRACE(shown({ c.given }));
		const std::vector<std::string> expected = c.message ? std::vector<std::string>{ LOST + c.message } : std::vector<std::string>{};
		stand_in::clear_engine_messages();
		EXPECT_EQ(shown(code_points(String::chr(c.given))), shown({ c.kept }));
		EXPECT_EQ(printed(), expected);

		// Clearing again keeps the message from String::chr out of the count for the three
		// additions below.
		stand_in::clear_engine_messages();
		String appended = "x";
		appended += c.given;
		EXPECT_EQ(shown(code_points(appended)), shown({ 'x', c.kept }));
		EXPECT_EQ(shown(code_points(String("x") + c.given)), shown({ 'x', c.kept }));
		EXPECT_EQ(shown(code_points(c.given + String("x"))), shown({ c.kept, 'x' }));
		// The +=, the String on the left and the String on the right each convert the code point
		// once, so a refused one is reported three times and an accepted one not at all.
		EXPECT_EQ(printed().size(), expected.size() * 3);
	}
}

TEST_F(StringEncodingTest, WideTextIsUtf16OnWindowsAndCodePointsElsewhere) {
	const wchar_t lone_trail[] = { L'a', wchar_t(0xdc00), 0 };
	const String decoded(lone_trail);
	// The size of wchar_t picks the rule. With two bytes the text is read as UTF-16, so the lone
	// surrogate stays and is only noted; with four it is read as code points, so the same value
	// becomes U+FFFD.
	if constexpr (sizeof(wchar_t) == 2) {
		EXPECT_EQ(shown(code_points(decoded)), shown(U"a\xdc00"));
		EXPECT_EQ(printed(), std::vector<std::string>{ NOTED + "Unpaired trail surrogate (61 [lead?] dc00)" });
	} else {
		EXPECT_EQ(shown(code_points(decoded)), shown({ 'a', FFFD }));
		EXPECT_EQ(printed(), std::vector<std::string>{ LOST + "Unpaired surrogate (dc00)" });
	}
}

TEST_F(StringEncodingTest, Utf8EncodingWritesWhatTheStringHolds) {
	// Building a String from a std::u32string keeps surrogates and values past U+10FFFF, which is
	// what lets them reach the encoder. Up to 0x1fffff they fit in four bytes and are written
	// without a message; 0x200000 takes five bytes and 0x7fffffff six, and both are reported yet
	// still written.
	const struct {
		std::u32string held;
		std::string bytes;
		std::vector<std::string> messages;
	} cases[] = {
		{ std::u32string(U"A") + char32_t(0) + U"\u00e9", std::string("A\0\xC3\xA9", 4), {} },
		{ U"\xd800\xdfff", "\xED\xA0\x80\xED\xBF\xBF", {} },
		{ { 0x110000, 0x1fffff }, "\xF4\x90\x80\x80\xF7\xBF\xBF\xBF", {} },
		{ { 0x200000 }, "\xF8\x88\x80\x80\x80", { NOTED + "Invalid unicode codepoint (200000)" } },
		{ { 0x7fffffff }, "\xFD\xBF\xBF\xBF\xBF\xBF", { NOTED + "Invalid unicode codepoint (7fffffff)" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(shown(c.held));
		stand_in::clear_engine_messages();
		const godot::CharString bytes = String(c.held).utf8();
		// The length leaves out the terminator, and using it keeps the bytes after an embedded
		// NUL, which a bare pointer would cut off. The next line checks that the terminator is
		// there all the same.
		EXPECT_EQ(std::string(bytes.get_data(), size_t(bytes.length())), c.bytes);
		EXPECT_EQ(bytes.get_data()[bytes.length()], '\0');
		EXPECT_EQ(printed(), c.messages);
	}
}

TEST_F(StringEncodingTest, Utf16EncodingKeepsSurrogatesAndNamesThem) {
	// U+1F600 becomes the two units D83D DE00, so three code points give four units in the first
	// row. U+10FFFF is the last value a pair can express, DBFF DFFF.
	const struct {
		std::u32string held;
		std::u16string units;
		std::vector<std::string> messages;
	} cases[] = {
		{ std::u32string(U"A") + char32_t(0) + U"\U0001f600", std::u16string(u"A\0\xD83D\xDE00", 4), {} },
		{ U"\U0010ffff", u"\xDBFF\xDFFF", {} },
		{ U"\xd800" U"a\xdc00", u"\xD800" u"a\xDC00", { NOTED + "Unpaired surrogate (d800)", NOTED + "Unpaired surrogate (dc00)" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(shown(c.held));
		stand_in::clear_engine_messages();
		const godot::Char16String units = String(c.held).utf16();
		EXPECT_EQ(std::u16string(units.get_data(), size_t(units.length())), c.units);
		EXPECT_EQ(printed(), c.messages);
	}

	// A lone surrogate read from UTF-16 goes back out as it came in.
	const String lone = String::utf16(u"a\xDC00");
	// No length is needed here because the text holds no NUL.
	EXPECT_EQ(std::u16string(lone.utf16().get_data()), u"a\xDC00");
}

TEST_F(StringEncodingTest, AsciiIsLatinOneWithSpacesForTheRestAndUtf32IsTheCodePoints) {
	// Five code points give five bytes: 'A', E9 and the NUL pass through unchanged, while U+0100
	// and U+1F600 each become a space and log a message.
	const String held(std::u32string(U"A\u00e9\u0100") + char32_t(0) + U"\U0001f600");
	const godot::CharString latin = held.ascii();
	EXPECT_EQ(std::string(latin.get_data(), size_t(latin.length())), std::string("A\xE9 \0 ", 5));
	EXPECT_EQ(printed(), (std::vector<std::string>{ NOTED + "Invalid unicode codepoint (100), cannot represent as ASCII/Latin-1",
								 NOTED + "Invalid unicode codepoint (1f600), cannot represent as ASCII/Latin-1" }));

	// The leading NUL makes the length necessary below, since reading up to the first NUL would
	// give an empty text. No value is replaced on the way in or out.
	const std::u32string raw = { 0, 0xd800, 0x110000 };
	const godot::Char32String units = String(raw).utf32();
	EXPECT_EQ(std::u32string(units.get_data(), size_t(units.length())), raw);
}

#ifndef _WIN32
// Where the engine's own conversion leaves a code point unwritten or writes past its buffer,
// the stand-in stops and names the hazard.
TEST(StringEncodingDeathTest, InputsOnWhichTheEngineMisbehavesStopTheTest) {
	// Each statement runs in a child process, so the test goes on after it dies. The expected text
	// is a regular expression, hence the escaped parentheses further down. The UTF-16 table has
	// lone leads only before another lead or at the end; here an ordinary unit follows.
	EXPECT_DEATH(String::utf16(u"\xD800" u"a"), "unset code point: String::utf16 of the unpaired lead surrogate d800 before 61");
	// 80000000 is one past 7fffffff, the largest value in the UTF-8 encoding table, which already
	// takes six bytes.
	EXPECT_DEATH(String(std::u32string{ 0x80000000 }).utf8(), "heap overflow: String::utf8\\(\\) of code point 80000000");
	// 110000 is one past the last code point that a surrogate pair can hold.
	EXPECT_DEATH(String(std::u32string{ 0x110000 }).utf16(), "heap overflow: String::utf16\\(\\) of code point 110000");
}
#endif

} // namespace
