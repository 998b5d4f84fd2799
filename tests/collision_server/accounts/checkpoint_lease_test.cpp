// The checkpoint lease on real files, between objects and between processes.

#include "accounts/checkpoint_lease.hpp"
#include "support/child_process.hpp"
#include "support/other_openers.hpp"
#include "support/path_text.hpp"
#include "support/result_text.hpp"
#include "support/scratch_folder.hpp"

#include <godot_cpp/variant/string.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace godot;
using ostrel::accounts::testing::ChildProcess;
using ostrel::accounts::testing::forward_slashes;
using ostrel::accounts::testing::OtherOpeners;
using ostrel::accounts::testing::result_text;
using ostrel::accounts::testing::ScratchFolder;
using ostrel::accounts::testing::try_other_openers;
using ostrel::accounts::testing::utf8;

// The tests compare a whole answer as text, so a different reason, a different error number or an
// additional key fails them, not just a flipped "ok".
constexpr const char *k_ok = R"({"ok": true})";
// 32 is ERROR_SHARING_VIOLATION: another open handle on the file does not share the access asked
// for.
constexpr const char *k_in_use = R"({"ok": false, "reason": "checkpoint_in_use", "os_error": 32})";

// Each call makes a separate object. In new_lease()->acquire(...) the temporary Ref lives until
// the end of the full expression, so a lease won there is gone again by the next statement.
Ref<OstrelCheckpointLease> new_lease() {
	Ref<OstrelCheckpointLease> lease = memnew(OstrelCheckpointLease);
	return lease;
}

// Works on a held file too, because the stream's open shares both reading and writing. A file that
// cannot be opened reads as an empty string.
std::string file_contents(const std::filesystem::path &p_file) {
	std::ifstream in(p_file, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

class accounts_checkpoint_lease : public ::testing::Test {
protected:
	ScratchFolder folder;
	// Must stay declared below folder: members are initialized in declaration order, and this one
	// calls into folder.
	String lock_path = folder.text("checkpoint.lock");
};

TEST_F(accounts_checkpoint_lease, HeldStateAndRepeatedClose) {
	Ref<OstrelCheckpointLease> lease = new_lease();
	EXPECT_FALSE(lease->is_held());
	lease->close();
	EXPECT_FALSE(lease->is_held());

	EXPECT_EQ(result_text(lease->acquire(lock_path)), k_ok);
	EXPECT_TRUE(lease->is_held());
	lease->close();
	EXPECT_FALSE(lease->is_held());
	lease->close();
	// Closing leaves the lock file on disk, so its existence says nothing about whether a lease is
	// held.
	EXPECT_TRUE(std::filesystem::exists(folder.path() / "checkpoint.lock"));
}

TEST_F(accounts_checkpoint_lease, SecondAcquireOnOneObjectKeepsTheFirstHandle) {
	Ref<OstrelCheckpointLease> lease = new_lease();
	ASSERT_EQ(result_text(lease->acquire(lock_path)), k_ok);

	EXPECT_EQ(result_text(lease->acquire(lock_path)), R"({"ok": false, "reason": "checkpoint_lease_already_held"})");
	EXPECT_EQ(result_text(lease->acquire(folder.text("other.lock"))),
			R"({"ok": false, "reason": "checkpoint_lease_already_held"})");
	EXPECT_TRUE(lease->is_held());
	// The refusal comes before any open, so the second path never gets a file.
	EXPECT_FALSE(std::filesystem::exists(folder.path() / "other.lock"));
	// is_held() alone would not prove that the first handle survived; a separate object running
	// into it does.
	EXPECT_EQ(result_text(new_lease()->acquire(lock_path)), k_in_use);
}

TEST_F(accounts_checkpoint_lease, TwoObjectsOnOnePath) {
	Ref<OstrelCheckpointLease> first = new_lease();
	Ref<OstrelCheckpointLease> second = new_lease();
	ASSERT_EQ(result_text(first->acquire(lock_path)), k_ok);

	EXPECT_EQ(result_text(second->acquire(lock_path)), k_in_use);
	EXPECT_FALSE(second->is_held());
	EXPECT_TRUE(first->is_held());

	// The refused object is used again: a failed acquire must leave it able to succeed once the
	// file is free.
	first->close();
	EXPECT_EQ(result_text(second->acquire(lock_path)), k_ok);
}

TEST_F(accounts_checkpoint_lease, EverySpellingOfTheHeldPathCollides) {
	folder.make_folder("sub");
	Ref<OstrelCheckpointLease> holder = new_lease();
	ASSERT_EQ(result_text(holder->acquire(lock_path)), k_ok);

	const std::string base = utf8(folder.text());
	const std::string forward = forward_slashes(base);
	// All of these must reach the one file. For a base of C:\tmp\x, the fourth becomes
	// C:/../../tmp/x/checkpoint.lock, which relies on the base starting with a drive letter and a
	// separator.
	const std::string spellings[] = {
		forward + "/checkpoint.lock",
		base + "\\sub\\..\\checkpoint.lock",
		forward + "/./sub//../checkpoint.lock",
		// Nothing is above a drive: a ".." right behind it vanishes.
		forward.substr(0, 3) + "../../" + forward.substr(3) + "/checkpoint.lock",
		R"(\\?\)" + base + "\\checkpoint.lock",
	};
	for (const std::string &spelling : spellings) {
		EXPECT_EQ(result_text(new_lease()->acquire(String::utf8(spelling.c_str()))), k_in_use) << "for " << spelling;
	}
}

TEST_F(accounts_checkpoint_lease, DroppedLeaseReleasesTheFile) {
	{
		// No close() here on purpose: the last Ref going out of scope has to release the handle.
		Ref<OstrelCheckpointLease> dropped = new_lease();
		ASSERT_EQ(result_text(dropped->acquire(lock_path)), k_ok);
	}
	EXPECT_EQ(result_text(new_lease()->acquire(lock_path)), k_ok);
}

TEST_F(accounts_checkpoint_lease, ExistingFileIsOpenedUnchangedAndKept) {
	const std::filesystem::path file = folder.path() / "checkpoint.lock";
	// The temporary stream is destroyed at the end of this statement, which flushes the text and
	// closes the writing handle before the lease opens the file.
	std::ofstream(file, std::ios::binary) << "checkpoint 41";

	Ref<OstrelCheckpointLease> lease = new_lease();
	ASSERT_EQ(result_text(lease->acquire(lock_path)), k_ok);
	EXPECT_EQ(file_contents(file), "checkpoint 41");
	lease->close();
	EXPECT_EQ(file_contents(file), "checkpoint 41");
}

TEST_F(accounts_checkpoint_lease, HeldFileStaysReadableToReadersThatShareWriting) {
	Ref<OstrelCheckpointLease> lease = new_lease();
	ASSERT_EQ(result_text(lease->acquire(lock_path)), k_ok);
	const OtherOpeners others = try_other_openers(folder.path() / "checkpoint.lock");
	EXPECT_TRUE(others.reader_opened);
	// The lease shares reading but not writing, so a second writer gets the sharing violation.
	EXPECT_EQ(others.writer_error, 32u);
}

TEST_F(accounts_checkpoint_lease, RefusedPathsCreateNothing) {
	// Built from a counted string, since a plain literal would end at the zero.
	const String with_code_zero = folder.text("checkpoint") + String(std::u32string(1, char32_t(0))) + String(".lock");
	// The engine calls the last three absolute, but they can never name a Windows file.
	const String rooted = String::utf8((forward_slashes(utf8(folder.text())).substr(2) + "/checkpoint.lock").c_str());
	// For a folder C:/tmp/x, rooted is /tmp/x/checkpoint.lock: the drive is cut off and the
	// leading separator stays.
	const String refused[] = { "", "checkpoint.lock", "locks/checkpoint.lock", "C:checkpoint.lock", with_code_zero,
		"user://checkpoint.lock", "res://checkpoint.lock", rooted };
	for (const String &path : refused) {
		Ref<OstrelCheckpointLease> lease = new_lease();
		EXPECT_EQ(result_text(lease->acquire(path)), R"({"ok": false, "reason": "checkpoint_lock_path"})")
				<< "for " << utf8(path);
		EXPECT_FALSE(lease->is_held());
	}
	// A name cut short at the zero would have left a file called "checkpoint" here.
	EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(accounts_checkpoint_lease, FailedOpensCarryTheWindowsError) {
	folder.make_folder("taken.lock");
	const std::string forward = forward_slashes(utf8(folder.text()));
	// The Windows errors are 3 for a missing parent folder, 5 for access denied and 123 for
	// invalid name syntax. The first case also shows that acquire does not create parent folders.
	const struct {
		String path;
		const char *answer;
	} cases[] = {
		{ folder.text("missing/checkpoint.lock"), R"({"ok": false, "reason": "checkpoint_lock_open", "os_error": 3})" },
		// A folder cannot be opened as a file.
		{ folder.text("taken.lock"), R"({"ok": false, "reason": "checkpoint_lock_open", "os_error": 5})" },
		// A name Windows refuses.
		{ String::utf8((forward + "/check<point>.lock").c_str()), R"({"ok": false, "reason": "checkpoint_lock_open", "os_error": 123})" },
	};
	for (const auto &c : cases) {
		Ref<OstrelCheckpointLease> lease = new_lease();
		EXPECT_EQ(result_text(lease->acquire(c.path)), c.answer) << "for " << utf8(c.path);
		EXPECT_FALSE(lease->is_held());
	}
	EXPECT_FALSE(std::filesystem::exists(folder.path() / "checkpoint.lock"));
}

TEST_F(accounts_checkpoint_lease, HeldAcrossProcesses) {
	ChildProcess holder({ "hold-lease", utf8(lock_path) });
	ASSERT_TRUE(holder.started()) << "start error " << holder.start_error();
	char status = 0;
	// Blocks until the child has reported, so the acquire below cannot run before the child holds
	// the lease.
	ASSERT_TRUE(holder.read_output(&status, 1));
	ASSERT_EQ(status, 'H');

	Ref<OstrelCheckpointLease> lease = new_lease();
	EXPECT_EQ(result_text(lease->acquire(lock_path)), k_in_use);

	// End of input is the child's signal to let go. It writes 'R' only after closing its lease, so
	// the file is free once that byte arrives.
	holder.close_input();
	ASSERT_TRUE(holder.read_output(&status, 1));
	EXPECT_EQ(status, 'R');
	EXPECT_EQ(holder.wait(), 0u);
	EXPECT_EQ(result_text(lease->acquire(lock_path)), k_ok);

	// And the other way round: the child is refused while this process holds the lease.
	ChildProcess refused({ "hold-lease", utf8(lock_path) });
	// A refused child exits with 1 without waiting for its input to end, so no close_input() is
	// needed. The lease acquired above is still in scope and causes the refusal.
	ASSERT_TRUE(refused.read_output(&status, 1));
	EXPECT_EQ(status, 'F');
	EXPECT_EQ(refused.wait(), 1u);
}

} // namespace
