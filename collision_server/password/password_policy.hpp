#pragma once

// The fixed password policy: Argon2id with two passes over 64 MiB, passwords of 1 to 1024 bytes,
// and verifier texts in exactly the form libsodium writes for these parameters.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::password {

inline constexpr unsigned long long PASSWORD_OPERATIONS = 2;
inline constexpr size_t PASSWORD_MEMORY_BYTES = 67108864;
inline constexpr int64_t PASSWORD_MAX_BYTES = 1024;
// A verifier argument of this many characters or more is refused before it is looked at.
inline constexpr int64_t PASSWORD_VERIFIER_CHARACTER_LIMIT = 128;
inline constexpr int32_t PASSWORD_MAX_GLOBAL_JOBS = 2;

// "$argon2id$v=19$m=65536,t=2,p=1$" <22 Base64 salt characters> "$" <43 Base64 hash characters>
inline constexpr std::string_view PASSWORD_VERIFIER_PREFIX = "$argon2id$v=19$m=65536,t=2,p=1$";
inline constexpr size_t PASSWORD_VERIFIER_BYTES = 97;

// True when the text has the policy's parameters and a well-formed salt and hash.
bool verifier_matches_policy(std::string_view p_text);

} // namespace ostrel::password
