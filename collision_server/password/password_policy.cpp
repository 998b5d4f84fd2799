/*
 * Decides whether a stored verifier has exactly the form and costs that this policy's own hashes
 * have. Cheap checks on length, prefix and separator come first, then the salt and hash are
 * decoded, and libsodium compares the cost parameters last. Later steps rely on the length check
 * having passed.
 */
#include "password/password_policy.hpp"

#include <sodium.h>

#include <cstring>

namespace ostrel::password {

namespace {

// After the prefix come 22 salt characters, one separator and 43 hash characters, 66 in all.
// Unpadded base64 needs 22 characters for 16 bytes and 43 for 32 bytes.
constexpr size_t SALT_OFFSET = PASSWORD_VERIFIER_PREFIX.size();
constexpr size_t SALT_CHARACTERS = 22;
constexpr size_t SALT_BYTES = 16;
constexpr size_t HASH_SEPARATOR_OFFSET = SALT_OFFSET + SALT_CHARACTERS;
constexpr size_t HASH_OFFSET = HASH_SEPARATOR_OFFSET + 1;
constexpr size_t HASH_CHARACTERS = 43;
constexpr size_t HASH_BYTES = 32;

static_assert(HASH_OFFSET + HASH_CHARACTERS == PASSWORD_VERIFIER_BYTES);
static_assert(SALT_BYTES == crypto_pwhash_SALTBYTES);
// Strictly less, so that has_policy_parameters keeps a zero byte after the copied text.
static_assert(PASSWORD_VERIFIER_BYTES < crypto_pwhash_STRBYTES);

// libsodium 1.0.18 reads every byte from 0x80 up as "/", so the alphabet is checked here first.
bool is_standard_base64(std::string_view p_text) {
	for (const char c : p_text) {
		const bool in_alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
				c == '+' || c == '/';
		if (!in_alphabet) {
			return false;
		}
	}
	return true;
}

// Standard alphabet, no padding, nothing ignored, every character consumed, exactly p_bytes out.
bool decodes_to_exactly(std::string_view p_base64, size_t p_bytes) {
	if (!is_standard_base64(p_base64)) {
		return false;
	}
	// Sized for the hash, the larger of the two parts; the 16 salt bytes fit as well.
	unsigned char decoded[HASH_BYTES];
	size_t decoded_length = 0;
	const char *end = nullptr;
	const int status = sodium_base642bin(decoded, sizeof(decoded), p_base64.data(), p_base64.size(),
			nullptr, &decoded_length, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
	sodium_memzero(decoded, sizeof(decoded));
	return status == 0 && end == p_base64.data() + p_base64.size() && decoded_length == p_bytes;
}

bool has_policy_parameters(std::string_view p_text) {
	char terminated[crypto_pwhash_STRBYTES] = {};
	// Relies on the caller having checked the size, since nothing here bounds the copy.
	std::memcpy(terminated, p_text.data(), p_text.size());
	const bool same = crypto_pwhash_str_needs_rehash(terminated, PASSWORD_OPERATIONS, PASSWORD_MEMORY_BYTES) == 0;
	sodium_memzero(terminated, sizeof(terminated));
	return same;
}

} // namespace

bool verifier_matches_policy(std::string_view p_text) {
	// The size test must stay first: it keeps the index and the substr offsets below in range.
	return p_text.size() == PASSWORD_VERIFIER_BYTES &&
			p_text.substr(0, SALT_OFFSET) == PASSWORD_VERIFIER_PREFIX &&
			p_text[HASH_SEPARATOR_OFFSET] == '$' &&
			decodes_to_exactly(p_text.substr(SALT_OFFSET, SALT_CHARACTERS), SALT_BYTES) &&
			decodes_to_exactly(p_text.substr(HASH_OFFSET, HASH_CHARACTERS), HASH_BYTES) &&
			has_policy_parameters(p_text);
}

} // namespace ostrel::password
