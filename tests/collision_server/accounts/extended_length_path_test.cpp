// Extended-length names and the path checks, as tables. Expected names are written out by hand.

#include "accounts/extended_length_path.hpp"
#include "accounts/store_path_checks.hpp"

#include <godot_cpp/variant/string.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using godot::String;
using ostrel::accounts::extended_length_form;
using ostrel::accounts::is_valid_accounts_directory;
using ostrel::accounts::is_valid_lock_path;
using ostrel::accounts::to_extended_length_path;

struct FormCase {
	const char16_t *simplified;
	const char16_t *expected;
};

TEST(accounts_extended_length_form, PrefixesBySortOfPath) {
	const FormCase cases[] = {
		// Drive paths: separators become backslashes behind the drive prefix.
		{ u"C:/games/ostrel/accounts", uR"(\\?\C:\games\ostrel\accounts)" },
		{ uR"(C:\games\accounts)", uR"(\\?\C:\games\accounts)" },
		{ u"C:/games\\mixed/accounts", uR"(\\?\C:\games\mixed\accounts)" },
		// A rooted path (a single leading separator) also goes behind the drive prefix.
		{ u"/srv/accounts", uR"(\\?\\srv\accounts)" },
		// Shares lose their own two leading separators behind the share prefix.
		{ u"//server/share/accounts", uR"(\\?\UNC\server\share\accounts)" },
		{ uR"(\\server\share\accounts)", uR"(\\?\UNC\server\share\accounts)" },
		// Names already in extended-length form stay as they are, once separators are backslashes.
		{ uR"(\\?\C:\games\accounts)", uR"(\\?\C:\games\accounts)" },
		{ u"//?/C:/games/accounts", uR"(\\?\C:\games\accounts)" },
		{ uR"(\\?\UNC\server\share\accounts)", uR"(\\?\UNC\server\share\accounts)" },
	};
	for (const FormCase &c : cases) {
		EXPECT_EQ(extended_length_form(c.simplified), std::u16string(c.expected))
				<< "for " << String(c.simplified).utf8().get_data();
	}
}

TEST(accounts_extended_length_path, SimplifiesBeforePrefixing) {
	const struct {
		const char *path;
		const char16_t *expected;
	} cases[] = {
		{ "C:/games/ostrel/accounts", uR"(\\?\C:\games\ostrel\accounts)" },
		{ "C:/games/./ostrel/../accounts/", uR"(\\?\C:\games\accounts)" },
		{ "C:/games//accounts/.accounts.lock", uR"(\\?\C:\games\accounts\.accounts.lock)" },
		{ R"(C:\games\accounts\policy.journal)", uR"(\\?\C:\games\accounts\policy.journal)" },
		{ R"(C:\games\old\..\accounts/policy.journal)", uR"(\\?\C:\games\accounts\policy.journal)" },
		{ "//server/share/accounts/../x.lock", uR"(\\?\UNC\server\share\x.lock)" },
		{ R"(\\server\share\accounts\x.lock)", uR"(\\?\UNC\server\share\accounts\x.lock)" },
		{ R"(\\?\C:\games\old\..\x.lock)", uR"(\\?\C:\games\x.lock)" },
		// Once a "/" follows the drive (as in the journal's joined names), the drive is a part of its
		// own, and a ".." that would climb above it vanishes, as above any root.
		{ R"(C:\..\accounts/.accounts.lock)", uR"(\\?\C:\accounts\.accounts.lock)" },
		{ "C:/../x.lock", uR"(\\?\C:\x.lock)" },
		{ "C:/games/../../../x.lock", uR"(\\?\C:\x.lock)" },
		{ "//server/../../x.lock", uR"(\\?\UNC\x.lock)" },
		// A rooted path keeps its single leading separator behind the drive prefix.
		{ "/srv/accounts/../x.lock", uR"(\\?\\srv\x.lock)" },
		{ "/../srv/x.lock", uR"(\\?\\srv\x.lock)" },
		// Beyond the Basic Multilingual Plane a character takes two UTF-16 units.
		{ "C:/spiel/\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80/accounts", u"\\\\?\\C:\\spiel\\\u00e4\u20ac\xd83d\xde00\\accounts" },
	};
	for (const auto &c : cases) {
		const std::u16string name = to_extended_length_path(String::utf8(c.path));
		EXPECT_EQ(name, std::u16string(c.expected)) << "for " << c.path;
		EXPECT_EQ(name.c_str()[name.size()], u'\0');
	}
}

// A path with an unpaired surrogate (Windows names may hold one; the engine reads them from
// UTF-16 as they are) names that very file: the unit goes through unchanged.
TEST(accounts_extended_length_path, KeepsAnUnpairedSurrogate) {
	const String path = String::utf16(u"C:/spiel/\xDC00/x.lock");
	EXPECT_EQ(to_extended_length_path(path), std::u16string(u"\\\\?\\C:\\spiel\\\xDC00\\x.lock"));
}

// U+0000 inside a String: the engine's decoders never yield it (String::chr(0) gives U+FFFD), but
// a String can hold it.
String with_code_zero(const char *p_before, const char *p_after) {
	return String(p_before) + String(std::u32string(1, char32_t(0))) + String(p_after);
}

TEST(accounts_path_checks, LockPathMustBeAbsoluteWithoutCodeZero) {
	EXPECT_TRUE(is_valid_lock_path("C:/games/checkpoint.lock"));
	EXPECT_TRUE(is_valid_lock_path(R"(C:\games\checkpoint.lock)"));
	EXPECT_TRUE(is_valid_lock_path("//server/share/checkpoint.lock"));
	EXPECT_TRUE(is_valid_lock_path(R"(\\?\C:\games\checkpoint.lock)"));
	EXPECT_TRUE(is_valid_lock_path("C://games/checkpoint.lock"));

	EXPECT_FALSE(is_valid_lock_path(""));
	EXPECT_FALSE(is_valid_lock_path("checkpoint.lock"));
	EXPECT_FALSE(is_valid_lock_path("games/checkpoint.lock"));
	EXPECT_FALSE(is_valid_lock_path("C:checkpoint.lock"));
	// Absolute to the engine, but no Windows file: engine schemes and paths rooted without a drive.
	EXPECT_FALSE(is_valid_lock_path("user://checkpoint.lock"));
	EXPECT_FALSE(is_valid_lock_path("res://saves/checkpoint.lock"));
	EXPECT_FALSE(is_valid_lock_path("uid2://checkpoint.lock"));
	EXPECT_FALSE(is_valid_lock_path("/srv/checkpoint.lock"));
	EXPECT_FALSE(is_valid_lock_path(R"(\srv\checkpoint.lock)"));
	EXPECT_FALSE(is_valid_lock_path("/"));
	EXPECT_FALSE(is_valid_lock_path(with_code_zero("C:/games/checkpoint.lock", "")));
	EXPECT_FALSE(is_valid_lock_path(with_code_zero("C:/games/", "checkpoint.lock")));
}

TEST(accounts_path_checks, DirectoryMustEndInAccounts) {
	const struct {
		String directory;
		bool valid;
	} cases[] = {
		{ "C:/games/accounts", true },
		{ R"(C:\games\accounts)", true },
		{ "C:/games/accounts/", true },
		{ R"(C:\games\accounts\)", true },
		{ "C:/games/accounts/.", true },
		{ "C:/games/accounts/sub/..", true },
		{ R"(C:\games\accounts\sub\..)", true },
		{ "//server/share/accounts", true },
		{ R"(\\server\share\accounts)", true },
		// Written with backslashes only, a drive is not set apart, so a ".." right behind it removes
		// the drive itself and "accounts" is still the last component.
		{ R"(C:\..\accounts)", true },
		{ "C:/../accounts", true },
		{ "C:/../../games/accounts", true },
		{ "C:/accounts/sub/../..", false },
		// The comparison is case-sensitive and exact.
		{ "C:/games/Accounts", false },
		{ "C:/games/ACCOUNTS", false },
		{ "C:/games/accounts2", false },
		{ "C:/games/my_accounts", false },
		{ "C:/games/accounts/..", false },
		{ "C:/games/accounts/policy.journal", false },
		// Absolute to the engine, but no Windows folder.
		{ "user://accounts", false },
		{ "res://accounts", false },
		{ "user://saves/../accounts", false },
		{ "/srv/accounts", false },
		{ R"(\srv\accounts)", false },
		{ "/../accounts", false },
		// Relative or empty folders, and any character with code 0.
		{ "accounts", false },
		{ "games/accounts", false },
		{ "", false },
		{ with_code_zero("C:/games/accounts", ""), false },
		{ with_code_zero("C:/ga", "mes/accounts"), false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(is_valid_accounts_directory(c.directory), c.valid) << "for " << c.directory.utf8().get_data();
	}
}

} // namespace
