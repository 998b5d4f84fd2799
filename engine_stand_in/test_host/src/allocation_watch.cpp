/*
 * Replaces the program's operator new with one that adds to a shared atomic counter, which
 * AllocationWatch reads at its start and again in count() to give the difference.
 */
#include "test_host/allocation_watch.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> allocations{ 0 };

} // namespace

// The rest of operator new's and delete's forms call these two.
void *operator new(std::size_t p_size) {
	allocations.fetch_add(1, std::memory_order_relaxed);
	// malloc(0) may answer null, which would look like a failure here, so a size of 0 asks for one
	// byte.
	if (void *memory = std::malloc(p_size == 0 ? 1 : p_size)) {
		return memory;
	}
	throw std::bad_alloc();
}

void operator delete(void *p_memory) noexcept {
	std::free(p_memory);
}

void operator delete(void *p_memory, std::size_t) noexcept {
	std::free(p_memory);
}

namespace test_host {

AllocationWatch::AllocationWatch() :
		start(allocations.load(std::memory_order_relaxed)) {}

uint64_t AllocationWatch::count() const {
	return allocations.load(std::memory_order_relaxed) - start;
}

} // namespace test_host
