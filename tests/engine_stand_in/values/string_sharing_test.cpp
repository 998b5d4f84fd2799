// Copies of a String share one buffer until one of them is written, as the engine's do. The heap
// allocations are counted (operator new is replaced), so this is a program of its own.

#include "godot_cpp/variant/string.hpp"
#include "godot_cpp/variant/string_name.hpp"

#include <gtest/gtest.h>

#include <test_host/allocation_watch.hpp>

#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using godot::String;
using godot::StringName;

namespace {

// Heap allocations made while p_work runs (the tests run no other thread meanwhile).
uint64_t allocations_during(const std::function<void()> &p_work) {
	// The caller builds the std::function before this line, so an allocation made for its captures
	// is not counted.
	const test_host::AllocationWatch allocations;
	p_work();
	return allocations.count();
}

TEST(StringSharingTest, CopiesShareOneBufferAndAllocateNothing) {
	const String original("a text longer than any small-string buffer");
	String copied;
	String assigned("something else");
	String moved;
	// The four Strings are built outside the counted block, so only copying, assigning and moving
	// are measured. "assigned" already owns a buffer and has to release it, and "twice = copied"
	// assigns between two Strings that already hold the same one.
	const uint64_t made = allocations_during([&] {
		copied = original;
		assigned = original;
		String temporary = original;
		moved = std::move(temporary);
		String twice = moved;
		twice = copied;
	});
	EXPECT_EQ(made, 0u);
	EXPECT_TRUE(copied.shares_code_points_with(original));
	EXPECT_TRUE(assigned.shares_code_points_with(original));
	// "temporary" and "twice" are destroyed by now, and their release must leave the buffer to the
	// remaining holders.
	EXPECT_TRUE(moved.shares_code_points_with(original));
	EXPECT_EQ(moved, original);
}

TEST(StringSharingTest, TheEmptyStringHoldsNoBuffer) {
	String empty;
	const uint64_t made = allocations_during([&] {
		const String from_nothing("");
		const String from_null(static_cast<const char *>(nullptr));
		empty = from_nothing + from_null;
		empty += from_null;
		String emptied("x");
		emptied = String();
	});
	EXPECT_EQ(made, 1u); // "x" only
	EXPECT_TRUE(empty.is_empty());
	// Even without a buffer, ptr() has to lead to a terminator, so that callers can read the text
	// with no null check.
	ASSERT_NE(empty.ptr(), nullptr);
	EXPECT_EQ(empty.ptr()[0], U'\0');
}

// One way of writing to a String. It is applied to "abc", and "written" is the whole text expected
// afterwards.
struct WritePath {
	const char *name;
	void (*write)(String &);
	const char *written;
};

TEST(StringSharingTest, EveryWriteToACopyLeavesTheOriginalAlone) {
	const WritePath paths[] = {
		{ "ptrw", [](String &s) { s.ptrw()[0] = U'X'; }, "Xbc" },
		{ "operator[]", [](String &s) { s[1] = U'X'; }, "aXc" },
		{ "+= String", [](String &s) { s += String("d"); }, "abcd" },
		{ "+= latin1", [](String &s) { s += "d"; }, "abcd" },
		{ "+= char32_t", [](String &s) { s += U'd'; }, "abcd" },
		{ "+= itself", [](String &s) { s += s; }, "abcabc" },
	};
	for (const WritePath &path : paths) {
		SCOPED_TRACE(path.name);
		String original("abc");
		// The write goes through the copy first and through the original below, because either
		// holder must detach before it changes a shared buffer. For "+= itself" the source is also
		// the target: "abc" must still be read whole while the text grows to "abcabc".
		String copy = original;
		path.write(copy);
		EXPECT_EQ(original, "abc");
		EXPECT_EQ(copy, path.written);
		EXPECT_FALSE(copy.shares_code_points_with(original));

		// The first copy has its own buffer by now, so a new one is needed for the original to be
		// shared again.
		String other_copy = original;
		path.write(original);
		EXPECT_EQ(original, path.written);
		EXPECT_EQ(other_copy, "abc");
	}
}

TEST(StringSharingTest, AWriteToATextOfItsOwnCopiesNothing) {
	String owned("abc");
	String copy = owned;
	copy.ptrw()[0] = U'X'; // the first write makes the buffer copy's own
	const uint64_t made = allocations_during([&] {
		// With a single holder left there is nothing to detach from, so ptrw() and operator[] both
		// write in place.
		copy.ptrw()[1] = U'Y';
		copy[2] = U'Z';
	});
	EXPECT_EQ(made, 0u);
	EXPECT_EQ(copy, "XYZ");
	EXPECT_EQ(owned, "abc");
}

TEST(StringSharingTest, ResultsMadeFromAStringLeaveItAlone) {
	const String original("Mixed Case");
	const String copy = original;
	EXPECT_EQ(original.to_upper(), "MIXED CASE");
	EXPECT_EQ(original.to_lower(), "mixed case");
	EXPECT_EQ(original + "!", "Mixed Case!");
	EXPECT_EQ(original.replace("Case", "Up"), "Mixed Up");
	EXPECT_EQ(original, "Mixed Case");
	// Sharing that outlasts the calls shows that none of them took a private buffer for the
	// original.
	EXPECT_TRUE(copy.shares_code_points_with(original));
}

TEST(StringSharingTest, AppendingGrowsTheBufferGeometrically) {
	String built;
	const uint64_t made = allocations_during([&] {
		for (int i = 0; i < 1024; i++) {
			built += U'x';
		}
	});
	EXPECT_EQ(built.length(), 1024);
	// An allocation for each append would make 1024. The check is an upper bound, so a larger
	// first buffer passes too.
	EXPECT_LE(made, 11u); // 1, 2, 4, ... 1024 code points
}

TEST(StringSharingTest, NamesAndTheirTextsShareWithoutAllocating) {
	const StringName name("collider_name_of_some_length");
	String first;
	String second;
	const uint64_t made = allocations_during([&] {
		const StringName copied = name;
		StringName assigned;
		assigned = copied;
		// The two texts come from different StringName objects, one of them reached through two
		// copies, yet both must hand out the same buffer.
		first = String(name);
		second = String(assigned);
	});
	EXPECT_EQ(made, 0u);
	EXPECT_TRUE(first.shares_code_points_with(second));
	EXPECT_EQ(first, "collider_name_of_some_length");
}

TEST(StringSharingTest, CopiesMadeWrittenAndReleasedOnManyThreads) {
	const String shared("shared across threads");
	// Sized before the threads start, so no element moves while they run. Each thread assigns only
	// to its own slot.
	std::vector<String> kept(8);
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&shared, &kept, t] {
			for (int round = 0; round < 500; round++) {
				String mine = shared;
				String again = mine;
				// Even rounds detach by writing in place and odd rounds by appending, so both ways
				// run while other threads copy and release the same buffer.
				if (round % 2 == 0) {
					// Thread 0 writes 'A' and thread 7 writes 'H'. A write that reached the shared
					// buffer would replace the leading 's' checked after the joins.
					mine.ptrw()[0] = char32_t(U'A' + t);
				} else {
					mine += U'!';
				}
				// This also releases the copy kept from the round before. The last one stays for
				// the sharing check after the joins.
				kept[size_t(t)] = again;
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(shared, "shared across threads");
	for (const String &copy : kept) {
		EXPECT_TRUE(copy.shares_code_points_with(shared));
	}
}

} // namespace
