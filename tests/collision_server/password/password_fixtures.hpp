#pragma once

// Verifier texts made by this verifier's hash jobs on each target, for the password below.

#include <string_view>

namespace password_test {

inline constexpr std::string_view FIXTURE_PASSWORD = "ostrel-interop-\xE2\x9C\x93 na\xC3\xAFve";

// Made by the Linux build.
inline constexpr std::string_view NATIVE_MADE_VERIFIER =
		"$argon2id$v=19$m=65536,t=2,p=1$P2zmT/pf7qYRjKu9lTJ7jg$Ifmd85Lj+xYFS9x+0jiv83F11yEMw0XSm+tNMN4rz4w";

// Made by the Windows build, under Wine.
inline constexpr std::string_view WINE_MADE_VERIFIER =
		"$argon2id$v=19$m=65536,t=2,p=1$394ky9oTtDHLTMZlOAdPWg$rQZkvlIsRbNUgdW1p5LOngHtSJDMu+Em3V1EVjP7o6Y";

} // namespace password_test
