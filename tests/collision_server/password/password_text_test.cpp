// Verifier texts held in place: what fits, and that a text handed on or dropped leaves zeros.

#include "password/password_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using ostrel::password::PasswordText;

bool all_zero(const PasswordText &p_text) {
	for (size_t i = 0; i < PasswordText::CAPACITY; ++i) {
		if (p_text.c_str()[i] != '\0') {
			return false;
		}
	}
	return true;
}

TEST(password_text, holds_up_to_127_bytes_and_wipes_what_it_gives_up) {
	PasswordText text;
	EXPECT_TRUE(text.assign(std::string(127, 'v')));
	EXPECT_EQ(text.size(), 127u);
	EXPECT_EQ(text.c_str()[127], '\0');

	EXPECT_FALSE(text.assign(std::string(128, 'w')));
	EXPECT_TRUE(text.is_empty());
	EXPECT_TRUE(all_zero(text));

	ASSERT_TRUE(text.assign("$argon2id$secret"));
	PasswordText taker;
	taker.take(text);
	EXPECT_EQ(taker.view(), "$argon2id$secret");
	EXPECT_TRUE(text.is_empty());
	EXPECT_TRUE(all_zero(text));

	ASSERT_TRUE(taker.assign("short"));
	EXPECT_EQ(taker.view(), "short");
	EXPECT_EQ(std::string(taker.c_str() + 5, 11), std::string(11, '\0')); // nothing of the longer text is left
	taker.wipe();
	EXPECT_TRUE(all_zero(taker));
}

} // namespace
