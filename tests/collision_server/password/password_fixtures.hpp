#pragma once

// Verifier texts for the password below: made by this verifier's hash jobs on each target, and by
// the Argon2 reference implementation (libargon2's argon2id_hash_encoded, t=2, m=65536, p=1, the
// 16 salt bytes 0x10 to 0x1F, a 32-byte hash), which owes nothing to libsodium.

#include <string_view>

namespace password_test {

inline constexpr std::string_view FIXTURE_PASSWORD = "ostrel-interop-\xE2\x9C\x93 na\xC3\xAFve";

// Made by the Linux build.
inline constexpr std::string_view NATIVE_MADE_VERIFIER =
		"$argon2id$v=19$m=65536,t=2,p=1$P2zmT/pf7qYRjKu9lTJ7jg$Ifmd85Lj+xYFS9x+0jiv83F11yEMw0XSm+tNMN4rz4w";

// Made by the Windows build, under Wine.
inline constexpr std::string_view WINE_MADE_VERIFIER =
		"$argon2id$v=19$m=65536,t=2,p=1$394ky9oTtDHLTMZlOAdPWg$rQZkvlIsRbNUgdW1p5LOngHtSJDMu+Em3V1EVjP7o6Y";

// Made by the Argon2 reference implementation.
inline constexpr std::string_view REFERENCE_MADE_VERIFIER =
		"$argon2id$v=19$m=65536,t=2,p=1$EBESExQVFhcYGRobHB0eHw$ZOXjjsleRq9P8yMZqq5Itqh+p3Wv6RY/UG9aYGZIckA";

} // namespace password_test
