// The write check's choice of probe names and its handling of refused deletions.

#include "write_check.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Probe files in memory: names that exist, answers to give, and every call in order.
class FakeProbeFiles final : public mirn::ProbeFiles {
public:
	// Tests fill this with names already taken; creates and removals then update it, so what is
	// left at the end shows whether a probe stayed behind.
	std::set<std::wstring> existing;
	// The answer for a free name only; a name in the set answers ERROR_FILE_EXISTS whatever is set
	// here.
	std::uint32_t create_error = ERROR_SUCCESS;
	std::uint32_t remove_error = ERROR_SUCCESS;
	bool refused_removal_works = true;
	// Each entry holds the kind of call and its path, so comparing the whole list checks order,
	// paths and the absence of further calls.
	std::vector<std::wstring> calls;

	std::uint32_t create_new(const std::wstring &p_path) override {
		// Recorded before the answer is chosen, so refused attempts are in the list as well.
		calls.push_back(L"create " + p_path);
		if (existing.count(p_path) != 0) {
			return ERROR_FILE_EXISTS;
		}
		if (create_error == ERROR_SUCCESS) {
			existing.insert(p_path);
		}
		return create_error;
	}
	std::uint32_t remove(const std::wstring &p_path) override {
		calls.push_back(L"remove " + p_path);
		// The name goes away only when the removal is set to succeed, as a file would stay on a
		// refused delete.
		if (remove_error == ERROR_SUCCESS) {
			existing.erase(p_path);
		}
		return remove_error;
	}
	bool remove_refused(const std::wstring &p_path) override {
		calls.push_back(L"remove refused " + p_path);
		if (refused_removal_works) {
			existing.erase(p_path);
		}
		return refused_removal_works;
	}
};

// Spells out the name the check has to build: the folder, the number given to run_write_check
// (4120 in these tests) and the attempt, counted from 0. Attempt 6 gives
// .ostrel-4120-6.write-check. A change to the name's format must be made here too.
std::wstring probe(int p_attempt) {
	return L"D:\\P\\Data\\.ostrel-4120-" + std::to_wstring(p_attempt) + L".write-check";
}

TEST(launcher_write_check, first_free_name_is_created_and_deleted) {
	FakeProbeFiles files;
	// Names 0 to 5 are taken, so the check needs seven creates and succeeds with name 6.
	for (int attempt = 0; attempt < 6; ++attempt) {
		files.existing.insert(probe(attempt));
	}
	EXPECT_FALSE(mirn::run_write_check(L"D:\\P\\Data", 4120, files).has_value());
	std::vector<std::wstring> expected;
	for (int attempt = 0; attempt <= 6; ++attempt) {
		expected.push_back(L"create " + probe(attempt));
	}
	expected.push_back(L"remove " + probe(6));
	EXPECT_EQ(files.calls, expected);
	// The six names that were there before are still there; only the check's own probe was
	// deleted.
	EXPECT_EQ(files.existing.size(), 6u);
}

TEST(launcher_write_check, all_names_taken_is_a_fixed_failure) {
	FakeProbeFiles files;
	// Takes names 0 to 127, which are all that the check tries before it gives up.
	for (int attempt = 0; attempt < 128; ++attempt) {
		files.existing.insert(probe(attempt));
	}
	const mirn::StepFailure failure = mirn::run_write_check(L"D:\\P\\Data", 4120, files);
	ASSERT_TRUE(failure.has_value());
	ASSERT_FALSE(failure->is_os_error());
	EXPECT_EQ(failure->text(), "Cannot allocate a temporary write-check file.");
	// 128 creates and nothing else: with no probe of its own, the check deletes nothing.
	EXPECT_EQ(files.calls.size(), 128u);
	EXPECT_EQ(files.calls.back(), L"create " + probe(127));
}

// A create answering "already exists" (as a folder of that name does) skips the name as well.
TEST(launcher_write_check, existing_folder_name_is_skipped) {
	class FolderInTheWay final : public mirn::ProbeFiles {
	public:
		int creates = 0;
		// Only the first create is refused, so a count of 2 proves that the check went on to
		// another name and stopped there.
		std::uint32_t create_new(const std::wstring &) override { return ++creates == 1 ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS; }
		std::uint32_t remove(const std::wstring &) override { return ERROR_SUCCESS; }
		bool remove_refused(const std::wstring &) override { return false; }
	} files;
	EXPECT_FALSE(mirn::run_write_check(L"D:\\P\\Data", 4120, files).has_value());
	EXPECT_EQ(files.creates, 2);
}

TEST(launcher_write_check, other_create_failure_ends_the_check) {
	FakeProbeFiles files;
	files.create_error = ERROR_ACCESS_DENIED;
	const mirn::StepFailure failure = mirn::run_write_check(L"D:\\P\\Data", 4120, files);
	ASSERT_TRUE(failure.has_value() && failure->is_os_error());
	EXPECT_EQ(failure->code(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
	// One create only. Another name is tried when a name is taken, not when the folder refuses the
	// file.
	EXPECT_EQ(files.calls, std::vector<std::wstring>{ L"create " + probe(0) });
}

TEST(launcher_write_check, refused_deletion_falls_back_to_the_disposition) {
	FakeProbeFiles files;
	files.remove_error = ERROR_ACCESS_DENIED;
	EXPECT_FALSE(mirn::run_write_check(L"D:\\P\\Data", 4120, files).has_value());
	// The fallback comes after the refused plain delete and gets the same path.
	const std::vector<std::wstring> expected = { L"create " + probe(0), L"remove " + probe(0), L"remove refused " + probe(0) };
	EXPECT_EQ(files.calls, expected);
	EXPECT_TRUE(files.existing.empty());
}

TEST(launcher_write_check, failed_fallback_is_access_denied) {
	FakeProbeFiles files;
	files.remove_error = ERROR_ACCESS_DENIED;
	files.refused_removal_works = false;
	const mirn::StepFailure failure = mirn::run_write_check(L"D:\\P\\Data", 4120, files);
	ASSERT_TRUE(failure.has_value() && failure->is_os_error());
	// The fallback answers only true or false, so the reported code is the access denied of the
	// plain delete.
	EXPECT_EQ(failure->code(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
	// Create, remove and fallback, once each: a failed fallback does not start over with a new
	// name.
	EXPECT_EQ(files.calls.size(), 3u);
}

TEST(launcher_write_check, other_deletion_failure_is_passed_on_without_fallback) {
	FakeProbeFiles files;
	// A sharing violation is not access denied, and only access denied leads to the fallback; this
	// code reaches the caller unchanged.
	files.remove_error = ERROR_SHARING_VIOLATION;
	const mirn::StepFailure failure = mirn::run_write_check(L"D:\\P\\Data", 4120, files);
	ASSERT_TRUE(failure.has_value() && failure->is_os_error());
	EXPECT_EQ(failure->code(), static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION));
	const std::vector<std::wstring> expected = { L"create " + probe(0), L"remove " + probe(0) };
	EXPECT_EQ(files.calls, expected);
}

} // namespace
