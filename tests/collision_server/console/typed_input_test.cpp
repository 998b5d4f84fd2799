// What a batch of console records types, and the strict UTF-16 to UTF-8 conversion of the text.

#include "console/typed_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ostrel::console::InputRecord;
using ostrel::console::TypedBatch;

// Checks the two steps between console records and UTF-8 bytes. type_records turns a batch into
// text, echo and an end mark, and carries a trailing high surrogate to the next batch through a
// variable of the caller. It leaves unpaired surrogates in the text; the conversion is what
// refuses them. There utf8_length comes first, giving the buffer size or 0 for invalid text, and
// encode_utf8 then fills a buffer of that size.
InputRecord down(char16_t p_unit, uint16_t p_repeat = 1) {
	return { true, true, p_repeat, p_unit };
}

InputRecord up(char16_t p_unit) {
	return { true, false, 1, p_unit };
}

const InputRecord mouse = {};

struct TypedCase {
	const char *name;
	std::vector<InputRecord> records;
	// The high surrogate held over from the batch before; 0 means none.
	char16_t pending_before;
	std::u16string text;
	std::u16string echo;
	bool end_typed;
	char16_t pending_after;
};

TEST(typed_input, a_batch_of_records_types_text_and_echo) {
	// A carried surrogate is echoed in the batch where it was typed, so the next batch echoes only
	// its low half. With D83D repeated twice, the first copy enters the text, unpaired, and the
	// second waits.
	const TypedCase cases[] = {
		{ "key-up and other records type nothing", { up(u'a'), mouse, down(u'b'), up(u'b') }, 0, u"b", u"b", false, 0 },
		{ "a zero unit is ignored", { down(0), down(u'x') }, 0, u"x", u"x", false, 0 },
		{ "enter is a line feed, echoed as a line break", { down(u'a'), down(u'b'), down(13) }, 0, u"ab\n", u"ab\r\n", false, 0 },
		{ "backspace stays in the text and erases on the console", { down(u'a'), down(8) }, 0, u"a\b", u"a\b \b", false, 0 },
		{ "repeat count 0 types nothing", { down(u'a', 0) }, 0, u"", u"", false, 0 },
		{ "repeat count 1", { down(u'a', 1) }, 0, u"a", u"a", false, 0 },
		{ "repeat count 16", { down(u'a', 16) }, 0, std::u16string(16, u'a'), std::u16string(16, u'a'), false, 0 },
		{ "repeat count 17 is held to 16", { down(u'a', 17) }, 0, std::u16string(16, u'a'), std::u16string(16, u'a'), false, 0 },
		{ "repeated enter", { down(13, 2) }, 0, u"\n\n", u"\r\n\r\n", false, 0 },
		{ "ctrl+z mid-batch ends the input; the keys around it count", { down(u'a'), down(26, 3), down(u'b') }, 0, u"ab", u"ab", true, 0 },
		{ "a key-up ctrl+z is no end", { up(26) }, 0, u"", u"", false, 0 },
		{ "a high surrogate ending the batch waits", { down(u'a'), down(0xD83D) }, 0, u"a", u"a\xD83D", false, 0xD83D },
		{ "the waiting high surrogate starts the next batch", { down(0xDE00) }, 0xD83D, u"\xD83D\xDE00", u"\xDE00", false, 0 },
		{ "a waiting surrogate with no new keys waits on", {}, 0xD83D, u"", u"", false, 0xD83D },
		{ "a lone low surrogate stays in the text", { down(0xDE00) }, 0, u"\xDE00", u"\xDE00", false, 0 },
		{ "a high surrogate repeated keeps only the last waiting", { down(0xD83D, 2) }, 0, u"\xD83D", u"\xD83D\xD83D", false, 0xD83D },
	};
	for (const TypedCase &c : cases) {
		char16_t pending = c.pending_before;
		TypedBatch batch;
		// Leftovers that no row expects: type_records must replace the text and the end mark, not
		// add to them.
		batch.text = u"left from before";
		batch.end_typed = true;
		ostrel::console::type_records(c.records, pending, batch);
		EXPECT_EQ(batch.text, c.text) << c.name;
		EXPECT_EQ(batch.echo, c.echo) << c.name;
		EXPECT_EQ(batch.end_typed, c.end_typed) << c.name;
		EXPECT_EQ(pending, c.pending_after) << c.name;
	}
}

TEST(typed_input, the_longest_batch_is_every_record_repeated_sixteen_times) {
	const std::vector<InputRecord> records(128, down(13, 0xFFFF));
	char16_t pending = 0xD800;
	TypedBatch batch;
	ostrel::console::type_records(records, pending, batch);
	// The carried surrogate adds one unit to 128 records held to 16 repeats each: 1 + 2048 = 2049.
	EXPECT_EQ(batch.text.size(), 1u + 128 * 16);
	// Each Enter echoes two units, 4096 in all; the carried surrogate is not echoed again.
	EXPECT_EQ(batch.echo.size(), 2u * 128 * 16);
}

TEST(typed_input, utf8_of_valid_utf16_and_nothing_for_an_unpaired_surrogate) {
	// The valid rows sit on both sides of each change in encoded length: 7F and 80, 07FF and 0800,
	// FFFF and the first surrogate pair, D800 DC00.
	const struct {
		std::u16string text;
		std::string utf8; // empty: not valid UTF-16
	} cases[] = {
		{ u"ab\n", "ab\n" },
		{ u"\b", "\b" },
		{ u"\u007F\u0080", "\x7F\xC2\x80" },
		{ u"\u00E4\u07FF\u0800", "\xC3\xA4\xDF\xBF\xE0\xA0\x80" },
		{ u"\uFFFF\u20AC", "\xEF\xBF\xBF\xE2\x82\xAC" },
		{ u"\xD83D\xDE00", "\xF0\x9F\x98\x80" },
		{ u"\xDBFF\xDFFF\xD800\xDC00", "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80" },
		{ u"a\xDE00", "" },
		{ u"\xD83D" u"a", "" },
		{ u"a\xD83D", "" },
		{ u"\xD83D\xD83D\xDE00", "" },
	};
	int row = 0;
	for (const auto &c : cases) {
		const std::string shown = "row " + std::to_string(row++);
		const size_t length = ostrel::console::utf8_length(c.text);
		// Stops the test on a mismatch, since the length sizes the buffer that encode_utf8 writes
		// to.
		ASSERT_EQ(length, c.utf8.size()) << shown;
		if (length > 0) {
			std::string encoded(length, '\0');
			ostrel::console::encode_utf8(c.text, reinterpret_cast<uint8_t *>(encoded.data()));
			EXPECT_EQ(encoded, c.utf8) << shown;
		}
	}
}

} // namespace
