// Which verifier texts the fixed policy accepts.

#include "password/password_policy.hpp"

#include "password_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace ostrel::password;

using namespace std::string_literals;

// One row of the table: a label for failure messages, the complete verifier text, and the verdict
// expected for it. The text is an owning string, since most rows are joined from temporaries that
// a view would outlive.
struct PolicyCase {
	const char *name;
	std::string text;
	bool accepted;
};

// The native fixture, split into its parts so that cases can change one part at a time.
const std::string PREFIX = "$argon2id$v=19$m=65536,t=2,p=1$";
// 22 characters at bytes 31 to 52 of the joined text. They carry 132 bits for a 16-byte salt, so
// the low four bits of the last character must be zero: g is 32 (100000), while h is 33 (100001).
const std::string SALT = "P2zmT/pf7qYRjKu9lTJ7jg";
// 43 characters at bytes 54 to 96, after the separator at 53. They carry 258 bits for 32 bytes, so
// the last character has two spare bits.
const std::string HASH = "Ifmd85Lj+xYFS9x+0jiv83F11yEMw0XSm+tNMN4rz4w";

// The native fixture with the byte at p_index replaced.
std::string with_char(size_t p_index, char p_char) {
	// The length stays 97, so a refusal has to come from the changed byte. Index 96 still works
	// because substr(97) is empty; a larger index than that throws.
	const std::string text = PREFIX + SALT + "$" + HASH;
	return text.substr(0, p_index) + p_char + text.substr(p_index + 1);
}

TEST(password_policy, accepts_only_the_fixed_form) {
	// The byte positions used below hold only while the three parts join to exactly the fixture.
	ASSERT_EQ(std::string(password_test::NATIVE_MADE_VERIFIER), PREFIX + SALT + "$" + HASH);
	const PolicyCase cases[] = {
		{ "made natively", std::string(password_test::NATIVE_MADE_VERIFIER), true },
		{ "made under Wine", std::string(password_test::WINE_MADE_VERIFIER), true },
		{ "made by the Argon2 reference implementation", std::string(password_test::REFERENCE_MADE_VERIFIER), true },
		{ "salt and hash using + and /", PREFIX + "++++////++++////++++/w$" + "+/+/+/+/+/+/+/+/+/+/+/+/+/+/+/+/+/+/+/+/+/8", true },
		{ "96 bytes", PREFIX + SALT + "$" + HASH.substr(0, 42), false },
		{ "98 bytes", PREFIX + SALT + "$" + HASH + "A", false },
		{ "empty", "", false },
		{ "three passes", "$argon2id$v=19$m=65536,t=3,p=1$" + SALT + "$" + HASH, false },
		{ "32 MiB", "$argon2id$v=19$m=32768,t=2,p=1$" + SALT + "$" + HASH, false },
		{ "two lanes", "$argon2id$v=19$m=65536,t=2,p=2$" + SALT + "$" + HASH, false },
		{ "version 16", "$argon2id$v=16$m=65536,t=2,p=1$" + SALT + "$" + HASH, false },
		{ "Argon2i", "$argon2i$v=19$m=65536,t=2,p=1$" + SALT + "$" + HASH, false },
		{ "Argon2i padded to 97 bytes", "$argon2i$v=19$m=65536,t=2,p=1$" + SALT + "$" + HASH + "A", false },
		{ "Argon2d", "$argon2d$v=19$m=65536,t=2,p=1$" + SALT + "$" + HASH, false },
		{ "upper case name", "$ARGON2ID$v=19$m=65536,t=2,p=1$" + SALT + "$" + HASH, false },
		{ "separator one later", PREFIX + SALT + HASH.substr(0, 1) + "$" + HASH.substr(1), false },
		{ "separator one earlier", PREFIX + SALT.substr(0, 21) + "$" + SALT.substr(21) + HASH, false },
		{ "no separator", PREFIX + SALT + "A" + HASH, false },
		{ "salt with URL-safe character", with_char(35, '-'), false },
		{ "salt with padding", with_char(52, '='), false },
		{ "salt with stray low bits", with_char(52, 'h'), false },
		{ "salt with a byte from 0x80 up", with_char(33, '\x80'), false },
		{ "salt with a space", with_char(40, ' '), false },
		{ "hash with URL-safe character", with_char(60, '_'), false },
		{ "hash with stray low bits", with_char(96, 'x'), false },
		{ "hash with padding", with_char(96, '='), false },
		{ "hash with a NUL", with_char(70, '\0'), false },
		{ "hash with a non-ASCII byte", with_char(80, '\xC3'), false },
	};
	for (const PolicyCase &c : cases) {
		// The text goes in with its full size, so the row with a NUL still counts 97 bytes.
		EXPECT_EQ(verifier_matches_policy(c.text), c.accepted) << c.name << ": " << c.text;
	}
}

} // namespace
