// A verifier text made on one target verifies on the other: Linux checks a text made under Wine,
// and the Windows build checks a text made on Linux.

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
	std::string_view password;
	bool matched;
};

TEST(password_interop, verifies_a_text_made_on_the_other_target) {
	const InteropCase cases[] = {
		{ password_test::FIXTURE_PASSWORD, true },
		{ "ostrel-interop-v naive", false },
	};
	PasswordJobRunner runner;
	for (const InteropCase &c : cases) {
		const PasswordJobStart start = password_test::start_verify(runner, c.password, OTHER_TARGETS_VERIFIER);
		ASSERT_EQ(password_test::outcome_of(start), "started");
		PasswordJobResult result;
		ASSERT_TRUE(password_test::wait_for_result(runner, result));
		EXPECT_TRUE(result.ok);
		EXPECT_EQ(result.matched, c.matched) << c.password;
	}
}

} // namespace
