// The engine's environment block.

#include "environment_block.hpp"
#include "folder_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The block's entries, read back; the block must end with the terminating empty entry.
std::vector<std::wstring> entries_of(const std::wstring &p_block) {
	// Each pass looks for the next NUL from "at", which is the start of the current entry. With
	// "A=1\0\0" the first NUL is at 3, giving "A=1" and moving "at" to 4. The NUL found at 4
	// leaves the entry empty, so it is the end and the size must be 5.
	std::vector<std::wstring> entries;
	std::size_t at = 0;
	for (;;) {
		const std::size_t end = p_block.find(L'\0', at);
		if (end == std::wstring::npos) {
			ADD_FAILURE() << "block without its end";
			return entries;
		}
		if (end == at) {
			EXPECT_EQ(end + 1, p_block.size()) << "characters after the block's end";
			return entries;
		}
		entries.push_back(p_block.substr(at, end - at));
		at = end + 1;
	}
}

std::wstring build(const std::wstring &p_inherited) {
	return mirn::build_environment_block(p_inherited, mirn::portable_variables(mirn::portable_layout(L"R:\\Pkg")));
}

TEST(launcher_environment_block, sets_the_portable_variables_and_sorts_without_case) {
	// The "s" suffix keeps the NULs inside the literal; a plain pointer conversion would stop
	// after the first entry. No entry may begin with a digit from 0 to 7, as it would be read as
	// part of the "\0" escape before it.
	const std::wstring inherited = L"Path=C:\\Windows\0temp=C:\\old\0=C:=C:\\Games\0b=2\0mirna=5\0A=1\0"
								   L"APPDATA=C:\\Users\\me\\AppData\\Roaming\0\0"s;
	// A replaced variable keeps the inherited spelling of its name ("temp"), while an added one
	// gets the launcher's own ("TMP").
	const std::vector<std::wstring> expected = {
		L"=C:=C:\\Games",
		L"A=1",
		L"APPDATA=R:\\Pkg",
		L"b=2",
		L"LOCALAPPDATA=R:\\Pkg\\Data\\Cache",
		L"mirna=5", // "MIRNA" sorts before "MIRN_" once case is ignored ('A' < '_')
		L"MIRN_PORTABLE_ROOT=R:\\Pkg",
		L"Path=C:\\Windows",
		L"temp=R:\\Pkg\\Data\\Temp",
		L"TMP=R:\\Pkg\\Data\\Temp",
	};
	const std::wstring block = build(inherited);
	EXPECT_EQ(entries_of(block), expected);
	EXPECT_TRUE(block.ends_with(L"TMP=R:\\Pkg\\Data\\Temp\0\0"s));
}

TEST(launcher_environment_block, replaces_a_variable_under_any_letter_case_once) {
	// Three spellings of one name collapse into a single entry that carries the first spelling,
	// "tMp".
	const std::wstring inherited = L"tMp=one\0TMP=two\0Tmp=three\0localappdata=x\0\0"s;
	const std::vector<std::wstring> expected = {
		L"APPDATA=R:\\Pkg",
		L"localappdata=R:\\Pkg\\Data\\Cache",
		L"MIRN_PORTABLE_ROOT=R:\\Pkg",
		L"TEMP=R:\\Pkg\\Data\\Temp",
		L"tMp=R:\\Pkg\\Data\\Temp",
	};
	EXPECT_EQ(entries_of(build(inherited)), expected);
}

TEST(launcher_environment_block, drops_entries_that_are_not_variables) {
	// One character, no "=" after the first character, a lone "=": not variables. "==x" is "=".
	const std::wstring inherited = L"X\0NOEQUALS\0=\0=NOEQUALS\0==x\0E=\0\0"s;
	// The name ends at the first "=" after the first character, so "==x" is a variable "=" with
	// the value "x". An empty value, as in "E=", is kept.
	const std::vector<std::wstring> expected = {
		L"==x",
		L"APPDATA=R:\\Pkg",
		L"E=",
		L"LOCALAPPDATA=R:\\Pkg\\Data\\Cache",
		L"MIRN_PORTABLE_ROOT=R:\\Pkg",
		L"TEMP=R:\\Pkg\\Data\\Temp",
		L"TMP=R:\\Pkg\\Data\\Temp",
	};
	EXPECT_EQ(entries_of(build(inherited)), expected);
}

TEST(launcher_environment_block, empty_environment_gets_the_five_variables) {
	const std::wstring expected = L"APPDATA=R:\\Pkg\0LOCALAPPDATA=R:\\Pkg\\Data\\Cache\0MIRN_PORTABLE_ROOT=R:\\Pkg\0"
								  L"TEMP=R:\\Pkg\\Data\\Temp\0TMP=R:\\Pkg\\Data\\Temp\0\0"s;
	EXPECT_EQ(build(L"\0\0"s), expected);
	EXPECT_EQ(build(L""), expected);
}

TEST(launcher_environment_block, empty_block_still_ends_with_two_nuls) {
	// Compared directly, because entries_of expects one NUL after the last entry and would report
	// the second one here as excess.
	EXPECT_EQ(mirn::build_environment_block(L"", {}), L"\0\0"s);
}

TEST(launcher_environment_block, values_keep_their_text) {
	const std::wstring inherited = L"GREETING=h\u00e9llo = w\u00f6rld\0\0"s;
	const std::vector<std::wstring> entries = entries_of(build(inherited));
	// Must stop the test here, since front() on an empty vector is undefined.
	ASSERT_FALSE(entries.empty());
	EXPECT_EQ(entries.front(), L"APPDATA=R:\\Pkg");
	EXPECT_NE(std::find(entries.begin(), entries.end(), L"GREETING=h\u00e9llo = w\u00f6rld"), entries.end());
}

} // namespace
