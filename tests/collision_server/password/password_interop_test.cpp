// A verifier text made elsewhere verifies here: Linux checks a text made under Wine, the Windows
// build one made on Linux, and both one made by the Argon2 reference implementation.

#include "password/password_job_runner.hpp"

#include "password_fixtures.hpp"
#include "password_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::password;

#ifdef _WIN32
constexpr std::string_view OTHER_TARGETS_VERIFIER = password_test::NATIVE_MADE_VERIFIER;
#else
constexpr std::string_view OTHER_TARGETS_VERIFIER = password_test::WINE_MADE_VERIFIER;
#endif

struct InteropCase {
	std::string_view verifier;
	std::string_view password;
	bool matched;
};

TEST(password_interop, verifies_texts_made_elsewhere) {
	const InteropCase cases[] = {
		{ OTHER_TARGETS_VERIFIER, password_test::FIXTURE_PASSWORD, true },
		{ OTHER_TARGETS_VERIFIER, "ostrel-interop-v naive", false },
		{ password_test::REFERENCE_MADE_VERIFIER, password_test::FIXTURE_PASSWORD, true },
		{ password_test::REFERENCE_MADE_VERIFIER, "ostrel-interop-v naive", false },
	};
	PasswordJobRunner runner;
	for (const InteropCase &c : cases) {
		const PasswordJobStart start = password_test::start_verify(runner, c.password, c.verifier);
		ASSERT_EQ(password_test::outcome_of(start), "started") << c.verifier;
		PasswordJobResult result;
		ASSERT_TRUE(password_test::wait_for_result(runner, result));
		EXPECT_TRUE(result.ok);
		EXPECT_EQ(result.matched, c.matched) << c.verifier << " with " << c.password;
	}
}

} // namespace
