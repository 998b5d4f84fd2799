// Crash safety: a child process appends records in a loop and is killed at a random moment,
// many times over. After every kill the journal must hold exactly what it held before plus the
// appends the child saw acknowledged, followed by at most one unacknowledged record or part of
// one; and the journal must open and read again.

#include "accounts/account_journal.hpp"
#include "support/child_process.hpp"
#include "support/journal_records.hpp"
#include "support/result_text.hpp"
#include "support/scratch_folder.hpp"

#include <godot_cpp/variant/packed_byte_array.hpp>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace godot;
using ostrel::accounts::testing::ChildProcess;
using ostrel::accounts::testing::result_text;
using ostrel::accounts::testing::ScratchFolder;
using ostrel::accounts::testing::test_record;

constexpr int k_kills = 150;
constexpr uint32_t k_longest_wait_ms = 250;
constexpr uint64_t k_restart_size = 16 * 1024 * 1024;

struct KillCounts {
	int kills = 0;
	int64_t acknowledged_appends = 0;
	int ended_after_acknowledged = 0; // nothing unacknowledged in the file
	int ended_with_whole_unacknowledged = 0; // the append was done, its acknowledgement not seen
	int ended_with_partial_append = 0;
	int killed_while_appending = 0; // after the first acknowledged append
};

std::vector<uint8_t> journal_contents(const String &p_directory) {
	Ref<OstrelAccountJournal> journal = memnew(OstrelAccountJournal);
	const Dictionary opened = journal->open(p_directory, false);
	EXPECT_EQ(result_text(opened), R"({"ok": true})");
	const Dictionary read = journal->read();
	EXPECT_TRUE(bool(read.get("ok", false))) << result_text(read);
	const PackedByteArray bytes = read.get("bytes", PackedByteArray());
	return std::vector<uint8_t>(bytes.ptr(), bytes.ptr() + bytes.size());
}

// The file's bytes as the file system holds them, read past the journal.
std::vector<uint8_t> file_bytes(const std::filesystem::path &p_file) {
	std::ifstream in(p_file, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Wine signals a killed process's handle before the process's last write has always reached the
// file; Windows signals it after. The file is read once it has stayed the same across a pause
// (bounded: a file that keeps changing is compared as it is and fails the test).
void wait_for_file_to_settle(const std::filesystem::path &p_file) {
	std::vector<uint8_t> seen = file_bytes(p_file);
	for (int attempt = 0; attempt < 100; attempt++) {
		Sleep(20);
		std::vector<uint8_t> now = file_bytes(p_file);
		if (now == seen) {
			return;
		}
		seen = std::move(now);
	}
}

void create_journal(const String &p_directory) {
	Ref<OstrelAccountJournal> journal = memnew(OstrelAccountJournal);
	ASSERT_EQ(result_text(journal->open(p_directory, true)), R"({"ok": true})");
}

TEST(accounts_journal_crash, KilledAppenderLosesNothingAcknowledged) {
	ScratchFolder folder;
	const String directory = folder.make_folder("accounts");
	const std::string directory_text = directory.utf8().get_data();
	const std::filesystem::path journal_file = folder.path() / "accounts" / "policy.journal";
	create_journal(directory);

	std::mt19937 random(20261219);
	std::uniform_int_distribution<uint32_t> wait_ms(0, k_longest_wait_ms);
	KillCounts counts;
	std::vector<uint8_t> expected; // the journal as it must be: everything the checks accepted

	for (int run = 0; run < k_kills; run++) {
		std::vector<uint8_t> output;
		{
			ChildProcess child({ "append", directory_text, std::to_string(run) });
			ASSERT_TRUE(child.started()) << "start error " << child.start_error();
			// The kill waits for the first acknowledged append, so that it lands while the child
			// appends rather than while Wine still starts it.
			output.resize(8);
			ASSERT_TRUE(child.read_output(output.data(), 8)) << "run " << run << ": the child appended nothing";
			std::thread reader([&] {
				const std::vector<uint8_t> rest = child.read_remaining_output();
				output.insert(output.end(), rest.begin(), rest.end());
			});
			Sleep(wait_ms(random));
			child.kill();
			child.wait();
			reader.join();
		}
		wait_for_file_to_settle(journal_file);
		counts.kills++;

		ASSERT_EQ(output.size() % 8, 0u) << "run " << run;
		const size_t acknowledged = output.size() / 8;
		for (size_t k = 0; k < acknowledged; k++) {
			const std::vector<uint8_t> record = test_record(uint64_t(run), k);
			expected.insert(expected.end(), record.begin(), record.end());
			uint64_t answered_size = 0;
			std::memcpy(&answered_size, output.data() + 8 * k, 8);
			ASSERT_EQ(answered_size, expected.size()) << "run " << run << ", append " << k;
		}
		counts.acknowledged_appends += int64_t(acknowledged);

		const std::vector<uint8_t> journal = journal_contents(directory);
		ASSERT_TRUE(journal == file_bytes(journal_file)) << "run " << run;
		ASSERT_GE(journal.size(), expected.size()) << "run " << run;
		ASSERT_TRUE(std::equal(expected.begin(), expected.end(), journal.begin())) << "run " << run;
		const std::vector<uint8_t> next = test_record(uint64_t(run), acknowledged);
		const size_t tail = journal.size() - expected.size();
		ASSERT_LE(tail, next.size()) << "run " << run;
		ASSERT_TRUE(std::equal(journal.begin() + ptrdiff_t(expected.size()), journal.end(), next.begin())) << "run " << run;

		counts.killed_while_appending += acknowledged > 0 ? 1 : 0;
		if (tail == 0) {
			counts.ended_after_acknowledged++;
		} else if (tail == next.size()) {
			counts.ended_with_whole_unacknowledged++;
		} else {
			counts.ended_with_partial_append++;
		}
		expected = journal;

		if (expected.size() > k_restart_size) {
			DeleteFileW(journal_file.c_str());
			create_journal(directory);
			expected.clear();
		}
	}

	std::cout << "kills: " << counts.kills << ", acknowledged appends: " << counts.acknowledged_appends
			  << ", killed while appending: " << counts.killed_while_appending
			  << ", ended clean after the acknowledged appends: " << counts.ended_after_acknowledged
			  << ", with one whole unacknowledged append: " << counts.ended_with_whole_unacknowledged
			  << ", with a partial append: " << counts.ended_with_partial_append << std::endl;
	RecordProperty("kills", counts.kills);
	RecordProperty("acknowledged_appends", int(counts.acknowledged_appends));
	RecordProperty("whole_unacknowledged", counts.ended_with_whole_unacknowledged);
	RecordProperty("partial_appends", counts.ended_with_partial_append);
	// The test tested what it claims only if the kills hit running appends.
	EXPECT_GE(counts.killed_while_appending, k_kills / 2);
}

// A crash in the middle of a write (here the process ends itself after half of a record reached
// the file) leaves exactly that part of one record after the acknowledged ones. The journal still
// opens and reads, the part included, and takes appends at the size it reads: no call removes the
// part, so the scripts' framing has to find it.
TEST(accounts_journal_crash, CrashInTheMiddleOfAWriteLeavesPartOfOneRecord) {
	ScratchFolder folder;
	const String directory = folder.make_folder("accounts");
	create_journal(directory);

	ChildProcess child({ "append-torn", directory.utf8().get_data(), "7" });
	ASSERT_TRUE(child.started()) << "start error " << child.start_error();
	const std::vector<uint8_t> output = child.read_remaining_output();
	EXPECT_EQ(child.wait(), 9u);
	ASSERT_EQ(output.size(), 8u);

	std::vector<uint8_t> expected = test_record(7, 0);
	uint64_t acknowledged = 0;
	std::memcpy(&acknowledged, output.data(), 8);
	ASSERT_EQ(acknowledged, expected.size());
	const std::vector<uint8_t> torn = test_record(7, 1);
	expected.insert(expected.end(), torn.begin(), torn.begin() + ptrdiff_t(torn.size() / 2));
	ASSERT_GT(torn.size() / 2, 0u);
	EXPECT_TRUE(journal_contents(directory) == expected);

	Ref<OstrelAccountJournal> journal = memnew(OstrelAccountJournal);
	ASSERT_EQ(result_text(journal->open(directory, false)), R"({"ok": true})");
	PackedByteArray next;
	next.push_back(1);
	EXPECT_EQ(int64_t(journal->append(next, int64_t(expected.size()))["size"]), int64_t(expected.size()) + 1);
}

} // namespace
