// A test that crashes on purpose. ctest expects it to fail: a crash must never pass as success,
// which under Wine only holds because the test main ends the process with the exception code.

#include <gtest/gtest.h>

namespace {

volatile int *volatile nowhere = nullptr;

TEST(BuildCrashProbe, WritesThroughNull) {
	*nowhere = 1;
	SUCCEED();
}

} // namespace
