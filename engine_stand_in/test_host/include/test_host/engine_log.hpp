#pragma once

// What the engine printed (errors and warnings), counted from the moment a watch starts.
//
//     test_host::LogWatch log;
//     object->get_meta("missing");
//     EXPECT_EQ(log.count(), 1u);
//     EXPECT_TRUE(log.contains("does not have any 'meta' values"));

#include <stand_in/engine_log.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace test_host {

class LogWatch {
	std::size_t start;

public:
	LogWatch();

	// Messages printed since the watch started (or was restarted), oldest first.
	std::vector<std::string> messages() const;
	std::size_t count() const;
	bool empty() const { return count() == 0; }
	// Whether one of those messages contains p_text.
	bool contains(const std::string &p_text) const;
	void restart();
};

} // namespace test_host
