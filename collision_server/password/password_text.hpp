#pragma once

// A verifier text held in place: at most 127 bytes, always NUL-terminated (libsodium reads it as a
// C string), and wiped whenever it is replaced, cleared or dropped. Holding it in place means no
// allocation can fail and no stray copy of the text is left behind in freed heap memory.

#include <cstddef>
#include <string_view>

namespace ostrel::password {

class PasswordText {
public:
	// libsodium's crypto_pwhash_STRBYTES: the largest text it writes, terminator included.
	static constexpr size_t CAPACITY = 128;

	PasswordText() = default;
	PasswordText(const PasswordText &) = delete;
	PasswordText &operator=(const PasswordText &) = delete;
	~PasswordText() { wipe(); }

	// False (and the text left empty) when p_text does not fit.
	bool assign(std::string_view p_text);
	// Takes p_other's text and wipes p_other.
	void take(PasswordText &p_other);
	void wipe();

	bool is_empty() const { return length == 0; }
	size_t size() const { return length; }
	const char *c_str() const { return bytes; }
	std::string_view view() const { return std::string_view(bytes, length); }

private:
	char bytes[CAPACITY] = {};
	size_t length = 0;
};

} // namespace ostrel::password
