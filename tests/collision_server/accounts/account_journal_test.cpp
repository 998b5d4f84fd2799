// The account journal on real files: opening and creating, the size check and the stale state,
// the limits at their exact boundaries, two journals on one folder, and concurrent calls.

#include "accounts/account_journal.hpp"
#include "accounts/checkpoint_lease.hpp"
#include "accounts/win32_file.hpp"
#include "support/child_process.hpp"
#include "support/other_openers.hpp"
#include "support/path_text.hpp"
#include "support/result_text.hpp"
#include "support/scratch_folder.hpp"

#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace godot;
using ostrel::accounts::testing::ChildProcess;
using ostrel::accounts::testing::forward_slashes;
using ostrel::accounts::testing::OtherOpeners;
using ostrel::accounts::testing::result_text;
using ostrel::accounts::testing::ScratchFolder;
using ostrel::accounts::testing::try_other_openers;
using ostrel::accounts::testing::utf8;

// This is the most bytes the journal takes, 67108864. An append may fill the file to exactly this
// size, and a read refuses a file one byte larger.
constexpr int64_t k_64_mib = 64 * 1024 * 1024;
// This is the longest single append, 1048704 bytes. One byte more answers k_capacity.
constexpr int64_t k_1_mib_and_128 = 1024 * 1024 + 128;

constexpr const char *k_ok = R"({"ok": true})";
// read and append give this answer both when the journal is not open and when it is open but
// stale, so it does not tell the two apart.
constexpr const char *k_unavailable = R"({"ok": false, "reason": "account_journal_unavailable"})";
// This covers a lock file held by someone else and also a folder that does not exist, because in
// both cases the lease cannot be taken.
constexpr const char *k_in_use = R"({"ok": false, "reason": "account_store_in_use_or_unavailable"})";
// An append that is empty, too long, given a negative size or would pass the journal's limit gets
// this. The journal stays usable afterwards.
constexpr const char *k_capacity = R"({"ok": false, "reason": "account_journal_capacity"})";
// Unlike k_capacity, this answer leaves the journal stale: it refuses reads and appends until it
// is closed and opened again.
constexpr const char *k_changed = R"({"ok": false, "reason": "account_journal_changed"})";

// The Ref owns the journal, so a temporary as in new_journal()->open(...) is destroyed at the end
// of its statement and gives back whatever it had taken.
Ref<OstrelAccountJournal> new_journal() {
	Ref<OstrelAccountJournal> journal = memnew(OstrelAccountJournal);
	return journal;
}

PackedByteArray bytes_of(const std::string &p_text) {
	PackedByteArray bytes;
	bytes.resize(int64_t(p_text.size()));
	// An empty text skips the copy, since an empty array need not have a buffer to write to. The
	// length comes from the string, so zero bytes inside it are kept.
	if (!p_text.empty()) {
		std::memcpy(bytes.ptrw(), p_text.data(), p_text.size());
	}
	return bytes;
}

PackedByteArray filled_bytes(int64_t p_length, uint8_t p_value) {
	PackedByteArray bytes;
	bytes.resize(p_length);
	if (p_length > 0) {
		std::memset(bytes.ptrw(), p_value, size_t(p_length));
	}
	return bytes;
}

// The journal's bytes from a successful read, as text.
std::string read_text(const Dictionary &p_read) {
	// result_text shows only how many bytes a read returned, so tests that care about the content
	// compare it through here. The local array keeps the buffer alive while the string is built
	// from its pointer and length.
	const PackedByteArray bytes = p_read["bytes"];
	return std::string(reinterpret_cast<const char *>(bytes.ptr()), size_t(bytes.size()));
}

// Each test starts with an empty accounts folder and a closed journal. The members depend on their
// order: folder is built before the paths taken from it, and journal, declared last, is destroyed
// first, so its files are let go before the folder object ends.
class accounts_journal : public ::testing::Test {
protected:
	ScratchFolder folder;
	String directory = folder.make_folder("accounts");
	std::filesystem::path journal_file = folder.path() / "accounts" / "policy.journal";
	std::filesystem::path lock_file = folder.path() / "accounts" / ".accounts.lock";
	Ref<OstrelAccountJournal> journal = new_journal();

	// Makes policy.journal p_size bytes long (every byte 0x5a) before the journal opens it.
	void make_journal_file(int64_t p_size) {
		std::ofstream out(journal_file, std::ios::binary);
		const std::vector<char> chunk(1024 * 1024, 0x5a);
		// The last chunk is cut to what is left: 64 MiB less 10 bytes is 63 whole chunks and one
		// of 1048566 bytes. The stream closes on return, so the file is complete before a journal
		// opens it.
		for (int64_t left = p_size; left > 0; left -= int64_t(chunk.size())) {
			out.write(chunk.data(), std::streamsize(std::min<int64_t>(left, int64_t(chunk.size()))));
		}
	}
};

TEST_F(accounts_journal, CreateAppendAndReopen) {
	// The second argument chooses between two strict modes: true creates the journal and refuses
	// an existing one, false opens an existing one and refuses a missing one.
	EXPECT_EQ(result_text(journal->open(directory, true)), k_ok);
	EXPECT_TRUE(std::filesystem::is_regular_file(lock_file));
	EXPECT_TRUE(std::filesystem::is_regular_file(journal_file));
	EXPECT_EQ(result_text(journal->read()), R"({"ok": true, "bytes": <0 bytes>})");

	// The second argument of append is the size the caller believes the file has. The size in the
	// answer is the one to pass next time, here 0, then 10, then 13.
	EXPECT_EQ(result_text(journal->append(bytes_of("0123456789"), 0)), R"({"ok": true, "size": 10})");
	EXPECT_EQ(result_text(journal->append(bytes_of("abc"), 10)), R"({"ok": true, "size": 13})");
	EXPECT_EQ(read_text(journal->read()), "0123456789abc");
	journal->close();

	EXPECT_EQ(result_text(journal->open(directory, true)), R"({"ok": false, "reason": "account_policy_exists"})");
	// The refused open let go of the lease: another journal takes the store meanwhile.
	EXPECT_EQ(result_text(new_journal()->open(directory, false)), k_ok);
	// This can succeed only because the temporary journal above was destroyed with its statement
	// and released the lease.
	EXPECT_EQ(result_text(journal->open(directory, false)), k_ok);
	const Dictionary reread = journal->read();
	EXPECT_EQ(result_text(reread), R"({"ok": true, "bytes": <13 bytes>})");
	EXPECT_EQ(read_text(reread), "0123456789abc");
	journal->close();
	// The lock file outlives close, so its presence does not mean that the store is held; the
	// lease on it does.
	EXPECT_TRUE(std::filesystem::is_regular_file(lock_file));
}

TEST_F(accounts_journal, MissingPolicyLeavesTheLockFileAndNoLease) {
	EXPECT_EQ(result_text(journal->open(directory, false)), R"({"ok": false, "reason": "account_policy_missing"})");
	// The lease is taken before the journal file is looked for, so even a failed open leaves the
	// lock file behind.
	EXPECT_TRUE(std::filesystem::is_regular_file(lock_file));
	EXPECT_FALSE(std::filesystem::exists(journal_file));
	EXPECT_EQ(result_text(journal->read()), k_unavailable);

	// The failed open let go of the lease: another journal takes the folder.
	Ref<OstrelAccountJournal> other = new_journal();
	EXPECT_EQ(result_text(other->open(directory, true)), k_ok);
}

TEST_F(accounts_journal, DirectoryChecks) {
	folder.make_folder("accounts/sub");
	const std::string base = utf8(folder.text());
	const std::string forward = forward_slashes(base);
	const String with_code_zero = directory + String(std::u32string(1, char32_t(0)));
	// A folder that passes the check holds no journal yet, so opening it answers this.
	const char *passes = R"({"ok": false, "reason": "account_policy_missing"})";
	// The path is normalised before it is judged: either slash, a trailing slash and ".." steps
	// are accepted, even a ".." at the drive root. The last folder must then be spelled exactly
	// "accounts", so "Accounts" is refused although Windows would find the same folder. Cutting
	// off the first two characters leaves a path without its drive, which is refused as well.
	const struct {
		String directory;
		const char *answer;
	} cases[] = {
		{ String::utf8((base + "\\accounts").c_str()), passes },
		{ String::utf8((forward + "/accounts").c_str()), passes },
		{ String::utf8((base + "\\accounts\\").c_str()), passes },
		{ String::utf8((forward + "/accounts/").c_str()), passes },
		{ String::utf8((forward + "/accounts/sub/..").c_str()), passes },
		{ String::utf8((base + "\\Accounts\\..\\accounts").c_str()), passes },
		{ String::utf8((forward.substr(0, 3) + "../" + forward.substr(3) + "/accounts").c_str()), passes },
		{ String::utf8((base + "\\Accounts").c_str()), R"({"ok": false, "reason": "account_directory_invalid"})" },
		{ String::utf8((forward + "/accounts/sub").c_str()), R"({"ok": false, "reason": "account_directory_invalid"})" },
		{ "accounts", R"({"ok": false, "reason": "account_directory_invalid"})" },
		// Absolute to the engine, but never a Windows folder: refused before any file is touched.
		{ "user://accounts", R"({"ok": false, "reason": "account_directory_invalid"})" },
		{ "res://accounts", R"({"ok": false, "reason": "account_directory_invalid"})" },
		{ String::utf8((forward.substr(2) + "/accounts").c_str()), R"({"ok": false, "reason": "account_directory_invalid"})" },
		{ "", R"({"ok": false, "reason": "account_directory_invalid"})" },
		{ with_code_zero, R"({"ok": false, "reason": "account_directory_invalid"})" },
		// A missing folder: the lease on its lock file cannot be taken.
		{ String::utf8((base + "\\missing\\accounts").c_str()), k_in_use },
	};
	for (const auto &c : cases) {
		// A new journal per case keeps the cases apart: the lease of one probe is gone before the
		// next one asks for it.
		Ref<OstrelAccountJournal> probe = new_journal();
		EXPECT_EQ(result_text(probe->open(c.directory, false)), c.answer) << "for " << utf8(c.directory);
	}
	// The folder check comes before the lease, so a refused folder gets no lock file.
	EXPECT_FALSE(std::filesystem::exists(folder.path() / "accounts" / "sub" / ".accounts.lock"));
}

TEST_F(accounts_journal, FolderNamesBeyondAscii) {
	// The name mixes a Latin letter, the euro sign and a character beyond 16 bits, which takes two
	// UTF-16 units. The checks below look the files up through std::filesystem, so a name
	// converted wrongly on the way to Windows would show.
	const std::filesystem::path game = std::filesystem::path(u8"spiel \u00e4\u20ac\U0001F600");
	const String unicode_directory = folder.make_folder(game / "accounts");
	ASSERT_EQ(result_text(journal->open(unicode_directory, true)), k_ok);
	EXPECT_EQ(result_text(journal->append(bytes_of("abc"), 0)), R"({"ok": true, "size": 3})");
	EXPECT_EQ(std::filesystem::file_size(folder.path() / game / "accounts" / "policy.journal"), 3u);
	EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / game / "accounts" / ".accounts.lock"));
}

TEST_F(accounts_journal, TwoJournalsOnOneFolder) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	Ref<OstrelAccountJournal> second = new_journal();
	// The lease belongs to the journal object and not to the process, so a second journal in the
	// same process is shut out too.
	EXPECT_EQ(result_text(second->open(directory, false)), k_in_use);
	EXPECT_EQ(result_text(second->read()), k_unavailable);

	journal->close();
	EXPECT_EQ(result_text(second->open(directory, false)), k_ok);
	// The roles are now swapped: having closed, the first journal has no claim left on the store.
	EXPECT_EQ(result_text(journal->open(directory, false)), k_in_use);
}

TEST_F(accounts_journal, AnyHolderOfTheLockFileKeepsTheStoreClosed) {
	Ref<OstrelCheckpointLease> lease = memnew(OstrelCheckpointLease);
	ASSERT_EQ(result_text(lease->acquire(folder.text("accounts/.accounts.lock"))), k_ok);
	EXPECT_EQ(result_text(journal->open(directory, true)), k_in_use);
	// The lease was refused before anything was created, so asking for a new journal left no file
	// that a later creating open would trip over.
	EXPECT_FALSE(std::filesystem::exists(journal_file));
	lease->close();
	EXPECT_EQ(result_text(journal->open(directory, true)), k_ok);
}

TEST_F(accounts_journal, OpenJournalStaysReadableButNotWritable) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	const OtherOpeners others = try_other_openers(journal_file);
	EXPECT_TRUE(others.reader_opened);
	// 32 is the Windows sharing violation: the open journal shares its file for reading but not
	// for writing. That is also why other tests can measure the file while a journal has it open.
	EXPECT_EQ(others.writer_error, 32u);
}

TEST_F(accounts_journal, HeldAcrossProcesses) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	// The journal file has to exist before the later opens, which pass false and would otherwise
	// answer that the policy is missing.
	journal->close();

	ChildProcess holder({ "hold-journal", utf8(directory) });
	char status = 0;
	// Waiting for the child's status byte orders the two processes. Without it the open below
	// could run before the child holds the store.
	ASSERT_TRUE(holder.read_output(&status, 1));
	ASSERT_EQ(status, 'H');
	EXPECT_EQ(result_text(journal->open(directory, false)), k_in_use);

	// Closing the child's input is its signal to let go. The test then waits for its second status
	// byte and its exit before it claims the store itself.
	holder.close_input();
	ASSERT_TRUE(holder.read_output(&status, 1));
	EXPECT_EQ(status, 'R');
	EXPECT_EQ(holder.wait(), 0u);
	EXPECT_EQ(result_text(journal->open(directory, false)), k_ok);
}

TEST_F(accounts_journal, SizeMismatchTurnsTheJournalStale) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	ASSERT_EQ(result_text(journal->append(bytes_of("0123456789"), 0)), R"({"ok": true, "size": 10})");

	// The file holds 10 bytes and the caller claims 0, so nothing is written and the journal turns
	// stale. From here even the right size is refused, and open answers that it is already open:
	// close is the way out.
	EXPECT_EQ(result_text(journal->append(bytes_of("late"), 0)), k_changed);
	EXPECT_EQ(result_text(journal->read()), k_unavailable);
	EXPECT_EQ(result_text(journal->append(bytes_of("late"), 10)), k_unavailable);
	EXPECT_EQ(result_text(journal->open(directory, false)), R"({"ok": false, "reason": "account_journal_already_open"})");
	// Stale still holds the store.
	EXPECT_EQ(result_text(new_journal()->open(directory, false)), k_in_use);
	journal->close();

	// Short of the file or beyond it, up to the largest size the limits let through: every size
	// but the file's own turns the journal stale.
	for (const int64_t stale_size : { int64_t(9), int64_t(11), k_64_mib - 4 }) {
		// The reopen clears the stale state left by the round before.
		ASSERT_EQ(result_text(journal->open(directory, false)), k_ok);
		// The largest size tried plus the 4 bytes of "late" makes exactly 64 MiB, so it passes the
		// limit check and reaches the comparison with the file. One byte more would answer
		// k_capacity and leave the journal usable.
		EXPECT_EQ(result_text(journal->append(bytes_of("late"), stale_size)), k_changed) << "at " << stale_size;
		EXPECT_EQ(result_text(journal->read()), k_unavailable) << "at " << stale_size;
		journal->close();
	}

	ASSERT_EQ(result_text(journal->open(directory, false)), k_ok);
	// None of the refused appends left a byte in the file.
	EXPECT_EQ(read_text(journal->read()), "0123456789");
	EXPECT_EQ(result_text(journal->append(bytes_of("late"), 10)), R"({"ok": true, "size": 14})");
}

TEST_F(accounts_journal, ClosedJournalRefusesAndCloseIsHarmless) {
	journal->close();
	EXPECT_EQ(result_text(journal->read()), k_unavailable);
	EXPECT_EQ(result_text(journal->append(bytes_of("x"), 0)), k_unavailable);
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	// The file exists by now as well, but an open journal is refused for being open before the
	// policy is looked at.
	EXPECT_EQ(result_text(journal->open(directory, true)), R"({"ok": false, "reason": "account_journal_already_open"})");
	journal->close();
	journal->close();
	EXPECT_EQ(result_text(journal->read()), k_unavailable);
}

TEST_F(accounts_journal, DroppedJournalReleasesFileAndLease) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	// This drops the last reference without a call to close, so destroying the object has to
	// release both the file and the lease.
	journal.unref();
	Ref<OstrelAccountJournal> next = new_journal();
	EXPECT_EQ(result_text(next->open(directory, false)), k_ok);
}

TEST_F(accounts_journal, AppendLengthLimits) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	EXPECT_EQ(result_text(journal->append(PackedByteArray(), 0)), k_capacity);
	EXPECT_EQ(result_text(journal->append(filled_bytes(k_1_mib_and_128 + 1, 1), 0)), k_capacity);
	// A negative size counts as a capacity refusal and not as a mismatch, so it does not turn the
	// journal stale.
	EXPECT_EQ(result_text(journal->append(bytes_of("x"), -1)), k_capacity);

	// Refusals change nothing: the journal is still usable and still empty.
	EXPECT_EQ(result_text(journal->append(filled_bytes(k_1_mib_and_128, 2), 0)), R"({"ok": true, "size": 1048704})");
	EXPECT_EQ(result_text(journal->read()), R"({"ok": true, "bytes": <1048704 bytes>})");
	EXPECT_EQ(std::filesystem::file_size(journal_file), uint64_t(k_1_mib_and_128));
}

TEST_F(accounts_journal, JournalSizeLimitOnAppend) {
	make_journal_file(k_64_mib - 10);
	ASSERT_EQ(result_text(journal->open(directory, false)), k_ok);

	// This size is wrong as well, but the limit is checked first: 64 MiB - 9 + 10 is one byte too
	// many. The answer is k_capacity, and the journal stays usable for the next lines.
	EXPECT_EQ(result_text(journal->append(bytes_of("0123456789"), k_64_mib - 9)), k_capacity);
	// Here the size is right and the 11 bytes are one too many.
	EXPECT_EQ(result_text(journal->append(bytes_of("01234567890"), k_64_mib - 10)), k_capacity);
	EXPECT_EQ(result_text(journal->append(bytes_of("0123456789"), k_64_mib - 10)), R"({"ok": true, "size": 67108864})");
	EXPECT_EQ(result_text(journal->append(bytes_of("x"), k_64_mib)), k_capacity);

	const Dictionary whole = journal->read();
	ASSERT_EQ(result_text(whole), R"({"ok": true, "bytes": <67108864 bytes>})");
	const PackedByteArray bytes = whole["bytes"];
	EXPECT_EQ(bytes[0], 0x5a);
	// The appended bytes start at index 64 MiB - 10, so this is the last of the old ones. With the
	// ten characters checked below, it shows that the append landed exactly at the old end.
	EXPECT_EQ(bytes[k_64_mib - 11], 0x5a);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.ptr()) + k_64_mib - 10, 10), "0123456789");
}

TEST_F(accounts_journal, JournalSizeLimitOnRead) {
	make_journal_file(k_64_mib + 1);
	// Opening does not check the size; the limit is met on read and append.
	ASSERT_EQ(result_text(journal->open(directory, false)), k_ok);
	EXPECT_EQ(result_text(journal->read()), R"({"ok": false, "reason": "account_journal_size"})");
	// The refusal leaves the journal open: it still answers, and still holds the store.
	EXPECT_EQ(result_text(journal->read()), R"({"ok": false, "reason": "account_journal_size"})");
	EXPECT_EQ(result_text(journal->append(bytes_of("x"), k_64_mib + 1)), k_capacity);
	EXPECT_EQ(result_text(new_journal()->open(directory, false)), k_in_use);
}

// A folder in the journal's place cannot even be opened as a file (access denied), so it fails
// before the file-type check.
TEST_F(accounts_journal, JournalThatIsAFolderIsRefused) {
	std::filesystem::create_directory(journal_file);
	EXPECT_EQ(result_text(journal->open(directory, false)), R"({"ok": false, "reason": "account_journal_open"})");
	EXPECT_EQ(result_text(journal->read()), k_unavailable);
	// Getting as far as this answer shows that the failed open released the lease, since k_in_use
	// would come first. It also shows that a folder under the journal's name counts as an existing
	// policy.
	EXPECT_EQ(result_text(new_journal()->open(directory, true)), R"({"ok": false, "reason": "account_policy_exists"})");
}

// Readers and one appender on one journal object from several threads: every call runs whole,
// so each read sees a prefix of what was appended and the file ends as the exact concatenation.
TEST_F(accounts_journal, CallsFromSeveralThreadsRunOneAfterAnother) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	constexpr int k_records = 200;
	// Lengths run from 1 to 37 and letters from a to z, on different cycles, so a lost, torn or
	// swapped record shows in the text. Record 36 is 37 times "k" and record 37 a single "l".
	auto record = [](int p_index) { return std::string(size_t(1 + p_index % 37), char('a' + p_index % 26)); };
	std::string expected;
	for (int i = 0; i < k_records; i++) {
		expected += record(i);
	}

	std::atomic<bool> appending{ true };
	std::atomic<int> bad_reads{ 0 };
	std::vector<std::thread> readers;
	for (int r = 0; r < 3; r++) {
		readers.emplace_back([&] {
			while (appending) {
				const std::string seen = read_text(journal->read());
				// What was read must equal the start of the expected text. An empty read passes,
				// and one longer than the whole text fails.
				if (expected.compare(0, seen.size(), seen) != 0) {
					bad_reads++;
				}
			}
		});
	}
	int64_t size = 0;
	for (int i = 0; i < k_records; i++) {
		const Dictionary appended = journal->append(bytes_of(record(i)), size);
		if (!bool(appended["ok"])) {
			// An ASSERT would return from the test here and destroy threads that are still
			// joinable, which ends the process. Recording the failure and leaving the loop lets
			// the joins below run.
			ADD_FAILURE() << result_text(appended);
			break;
		}
		size = appended["size"];
	}
	// The readers loop until this is cleared, so it must come before the joins, also after a
	// failed append.
	appending = false;
	for (std::thread &reader : readers) {
		reader.join();
	}
	EXPECT_EQ(bad_reads, 0);
	EXPECT_EQ(read_text(journal->read()), expected);
}

// The journal's file calls, counted, with one failure put in on demand. While it lives it is the
// set of calls in use.
class FileCallFaults {
public:
	enum class Fault {
		NONE,
		WRITE_FAILS, // nothing written
		WRITE_PART_THEN_FAILS, // half of the bytes reach the file, then the call fails
		WRITE_SHORT, // half of the bytes reach the file and the call says so
		FLUSH_FAILS, // after the whole write
		SIZE_FAILS,
		READ_SHORT,
	};

	FileCallFaults() {
		// The table in use is saved before it is replaced, so that the destructor can put it back.
		// The seek calls pass through unchanged. Counters and faults are static and start afresh
		// here, so two living instances would share them.
		saved = ostrel::accounts::win32::file_calls();
		state = State{ Fault::NONE, false, 0, 0, 0 };
		ostrel::accounts::win32::file_calls() = { file_size, saved.seek_to_start, saved.seek_to_end, read_exactly,
			write_exactly, flush, truncate_to };
	}
	~FileCallFaults() { ostrel::accounts::win32::file_calls() = saved; }

	// A new call replaces a fault that has not struck yet and sets or clears the truncate failure.
	// The counters keep running.
	void inject(Fault p_fault, bool p_truncate_fails = false) {
		state.fault = p_fault;
		state.truncate_fails = p_truncate_fails;
	}
	int writes() const { return state.writes; }
	int flushes() const { return state.flushes; }
	int truncates() const { return state.truncates; }

private:
	using FileHandle = ostrel::accounts::win32::FileHandle;

	static const ostrel::accounts::win32::FileCalls &real() { return ostrel::accounts::win32::windows_file_calls(); }

	// Answers whether p_fault is the one put in, taking it out (each fault strikes once).
	static bool strikes(Fault p_fault) {
		// Testing a fault uses it up when it matches, so a call site must act on a true answer at
		// once. The next call of the same kind goes through to Windows.
		if (state.fault != p_fault) {
			return false;
		}
		state.fault = Fault::NONE;
		return true;
	}

	static std::optional<uint64_t> file_size(FileHandle p_file) {
		return strikes(Fault::SIZE_FAILS) ? std::nullopt : real().file_size(p_file);
	}

	static bool read_exactly(FileHandle p_file, uint8_t *p_buffer, uint32_t p_length) {
		if (strikes(Fault::READ_SHORT)) {
			// Half of the bytes really arrive in the buffer before the failure is reported, as in
			// a read that breaks off.
			real().read_exactly(p_file, p_buffer, p_length / 2);
			return false;
		}
		return real().read_exactly(p_file, p_buffer, p_length);
	}

	static bool write_exactly(FileHandle p_file, const uint8_t *p_bytes, uint32_t p_length) {
		// The call is counted before a fault can strike, so failed attempts count too.
		state.writes++;
		if (strikes(Fault::WRITE_FAILS)) {
			return false;
		}
		if (strikes(Fault::WRITE_PART_THEN_FAILS) || strikes(Fault::WRITE_SHORT)) {
			// The half is really written, so the file has grown when the journal learns of the
			// failure and there is something to cut off.
			real().write_exactly(p_file, p_bytes, p_length / 2);
			return false;
		}
		return real().write_exactly(p_file, p_bytes, p_length);
	}

	static bool flush(FileHandle p_file) {
		state.flushes++;
		// A struck flush never reaches Windows, but the write before it has, so the file already
		// has its full new length.
		return !strikes(Fault::FLUSH_FAILS) && real().flush(p_file);
	}

	static bool truncate_to(FileHandle p_file, uint64_t p_size) {
		state.truncates++;
		// Unlike the faults, this failure is not used up: cuts keep failing until inject is called
		// again.
		return !state.truncate_fails && real().truncate_to(p_file, p_size);
	}

	struct State {
		Fault fault;
		bool truncate_fails;
		int writes;
		int flushes;
		int truncates;
	};
	// The replacement calls are static functions with no object to reach, so what they count and
	// consult has to be static too.
	static inline State state{};
	ostrel::accounts::win32::FileCalls saved{};
};

using Fault = FileCallFaults::Fault;

// The uncertain mark is seen only once a write has been tried. The journal is stale after it, and
// the caller has to reopen and read to learn what was kept.
constexpr const char *k_write_uncertain = R"({"ok": false, "reason": "account_journal_write", "uncertain": true})";

TEST_F(accounts_journal, EveryAcknowledgedAppendIsOneWriteAndOneFlush) {
	// Counting starts before the open, so the totals below also show that creating the journal
	// makes no write or flush through these calls.
	FileCallFaults calls;
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	int64_t size = 0;
	// The lengths run from one byte to the longest append allowed, so a large record split into
	// several writes would raise the count above 4.
	for (const int64_t length : { int64_t(1), int64_t(10), int64_t(4096), k_1_mib_and_128 }) {
		const Dictionary appended = journal->append(filled_bytes(length, 0x33), size);
		ASSERT_TRUE(bool(appended["ok"])) << result_text(appended);
		size = appended["size"];
	}
	EXPECT_EQ(calls.writes(), 4);
	EXPECT_EQ(calls.flushes(), 4);
	EXPECT_EQ(calls.truncates(), 0);
	// Refused appends touch nothing.
	EXPECT_EQ(result_text(journal->append(PackedByteArray(), size)), k_capacity);
	EXPECT_EQ(calls.writes(), 4);
}

TEST_F(accounts_journal, FailedWriteOrFlushPutsTheFileBackToTheExpectedSize) {
	const struct {
		const char *name;
		Fault fault;
	} cases[] = {
		{ "write fails", Fault::WRITE_FAILS },
		{ "write stores half, then fails", Fault::WRITE_PART_THEN_FAILS },
		{ "write stores half", Fault::WRITE_SHORT },
		{ "flush fails", Fault::FLUSH_FAILS },
	};
	for (const auto &c : cases) {
		// Each case creates its journal anew, which needs the old file gone. The journal of the
		// round before has been destroyed by now and no longer holds it.
		std::filesystem::remove(journal_file);
		Ref<OstrelAccountJournal> tested = new_journal();
		ASSERT_EQ(result_text(tested->open(directory, true)), k_ok) << c.name;
		ASSERT_EQ(result_text(tested->append(bytes_of("first record"), 0)), R"({"ok": true, "size": 12})") << c.name;

		// The calls are replaced only after the first record is stored, so the counts cover the
		// failing append alone.
		FileCallFaults calls;
		calls.inject(c.fault);
		EXPECT_EQ(result_text(tested->append(filled_bytes(100000, 0x77), 12)), k_write_uncertain) << c.name;
		EXPECT_EQ(calls.truncates(), 1) << c.name;
		// 12 is the length of "first record". Before the cut the file had 50012 bytes after half a
		// write and 100012 after the failed flush.
		EXPECT_EQ(std::filesystem::file_size(journal_file), 12u) << c.name;
		EXPECT_EQ(result_text(tested->read()), k_unavailable) << c.name;
		EXPECT_EQ(result_text(tested->append(bytes_of("x"), 12)), k_unavailable) << c.name;

		tested->close();
		// The fault has been used up, so reopening and the append below run on the real calls
		// although the replacements are still in place.
		ASSERT_EQ(result_text(tested->open(directory, false)), k_ok) << c.name;
		EXPECT_EQ(read_text(tested->read()), "first record") << c.name;
		EXPECT_EQ(result_text(tested->append(bytes_of("next"), 12)), R"({"ok": true, "size": 16})") << c.name;
		EXPECT_EQ(read_text(tested->read()), "first recordnext") << c.name;
	}
}

TEST_F(accounts_journal, WhenTheCutFailsTooTheAnswerIsTheSame) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	FileCallFaults calls;
	calls.inject(Fault::WRITE_PART_THEN_FAILS, true);
	EXPECT_EQ(result_text(journal->append(filled_bytes(1000, 0x77), 0)), k_write_uncertain);
	EXPECT_EQ(std::filesystem::file_size(journal_file), 500u); // the torn half stays
	journal->close();
	ASSERT_EQ(result_text(journal->open(directory, false)), k_ok);
	// Reopening accepts the torn half and read returns it as ordinary bytes, so the reader of the
	// journal has to recognise an incomplete record.
	EXPECT_EQ(result_text(journal->read()), R"({"ok": true, "bytes": <500 bytes>})");
}

TEST_F(accounts_journal, FailedSizeAndReadCalls) {
	ASSERT_EQ(result_text(journal->open(directory, true)), k_ok);
	ASSERT_EQ(result_text(journal->append(bytes_of("0123456789"), 0)), R"({"ok": true, "size": 10})");
	FileCallFaults calls;

	calls.inject(Fault::SIZE_FAILS);
	// A failed read leaves the journal open and usable, whether the size or the bytes could not be
	// had.
	EXPECT_EQ(result_text(journal->read()), R"({"ok": false, "reason": "account_journal_read"})");
	calls.inject(Fault::READ_SHORT);
	EXPECT_EQ(result_text(journal->read()), R"({"ok": false, "reason": "account_journal_read"})");
	EXPECT_EQ(read_text(journal->read()), "0123456789"); // a failed read changes nothing

	calls.inject(Fault::SIZE_FAILS);
	// In an append, a size that cannot be read is treated like a wrong one: nothing is written and
	// the journal turns stale, although the 10 passed here is right.
	EXPECT_EQ(result_text(journal->append(bytes_of("abc"), 10)), k_changed);
	EXPECT_EQ(calls.writes(), 0);
	EXPECT_EQ(result_text(journal->read()), k_unavailable);
}

} // namespace
