/*
 * Keeps a short text in a fixed buffer; assign is the one way in and wipes the old text first, so
 * a refused text leaves it empty.
 */
#include "password/password_text.hpp"

#include <sodium.h>

#include <cstring>

namespace ostrel::password {

static_assert(PasswordText::CAPACITY == crypto_pwhash_STRBYTES);

bool PasswordText::assign(std::string_view p_text) {
	wipe();
	// At 128 characters no terminating zero would fit.
	if (p_text.size() >= CAPACITY) {
		return false;
	}
	if (!p_text.empty()) {
		std::memcpy(bytes, p_text.data(), p_text.size());
	}
	length = p_text.size();
	return true;
}

void PasswordText::take(PasswordText &p_other) {
	assign(p_other.view());
	p_other.wipe();
}

void PasswordText::wipe() {
	sodium_memzero(bytes, sizeof(bytes));
	length = 0;
}

} // namespace ostrel::password
