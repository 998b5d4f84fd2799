#pragma once

// The accounts tests' helper (accounts_test_child.exe) started as a child process.

#include <child_process.hpp>

#include <string>
#include <vector>

namespace ostrel::accounts::testing {

class ChildProcess : public ostrel::testing::ChildProcess {
public:
	explicit ChildProcess(const std::vector<std::string> &p_arguments) :
			ostrel::testing::ChildProcess("accounts_test_child.exe", p_arguments) {}
};

} // namespace ostrel::accounts::testing
