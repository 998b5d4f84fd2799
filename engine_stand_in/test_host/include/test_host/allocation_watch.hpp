#pragma once

// The heap allocations (operator new) the program made, counted from the moment a watch starts.
// A program that uses a watch has operator new replaced by a counting one.
//
//     test_host::AllocationWatch allocations;
//     const godot::String copy = original;
//     EXPECT_EQ(allocations.count(), 0u);

#include <cstdint>

namespace test_host {

class AllocationWatch {
	uint64_t start;

public:
	AllocationWatch();

	// Allocations on every thread since the watch started.
	uint64_t count() const;
};

} // namespace test_host
