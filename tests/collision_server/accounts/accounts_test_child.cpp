// The tests' helper process. It holds a lease or a journal for another process to run into, or
// appends records until it is killed.
//
//   accounts_test_child hold-lease PATH        acquire a lease on PATH
//   accounts_test_child hold-journal FOLDER    open the journal in FOLDER
//       Both write one status byte ('H' held, 'F' refused), hold until their input ends, then
//       release, write 'R' and exit.
//   accounts_test_child append FOLDER RUN      open and read the journal in FOLDER, then append
//       test_record(RUN, 0), test_record(RUN, 1), ... each at the size the last one answered.
//       After each acknowledged append it writes the new size (8 bytes, little-endian).
//   accounts_test_child append-torn FOLDER RUN  as append, but the process ends itself in the
//       middle of the second append's write, after half of its bytes reached the file.

#include "accounts/account_journal.hpp"
#include "accounts/checkpoint_lease.hpp"
#include "accounts/win32_file.hpp"
#include "support/journal_records.hpp"

#include <godot_cpp/variant/packed_byte_array.hpp>

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

using namespace godot;

namespace {

constexpr int64_t k_append_count_cap = 100000;

void write_output(const void *p_bytes, DWORD p_length) {
	DWORD written = 0;
	WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), p_bytes, p_length, &written, nullptr);
}

void write_status(char p_status) {
	write_output(&p_status, 1);
}

void wait_for_end_of_input() {
	char chunk[64];
	DWORD read = 0;
	while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof(chunk), &read, nullptr) && read > 0) {
	}
}

template <typename Holder>
int hold(Holder &p_holder, const Dictionary &p_answer) {
	if (!bool(p_answer.get("ok", false))) {
		write_status('F');
		return 1;
	}
	write_status('H');
	wait_for_end_of_input();
	p_holder->close();
	write_status('R');
	return 0;
}

int hold_lease(const String &p_path) {
	Ref<OstrelCheckpointLease> lease = memnew(OstrelCheckpointLease);
	return hold(lease, lease->acquire(p_path));
}

int hold_journal(const String &p_folder) {
	Ref<OstrelAccountJournal> journal = memnew(OstrelAccountJournal);
	return hold(journal, journal->open(p_folder, false));
}

// The file's write that ends the process half way, as a crash in the middle of WriteFile would.
bool write_half_then_crash(ostrel::accounts::win32::FileHandle p_file, const uint8_t *p_bytes, uint32_t p_length) {
	ostrel::accounts::win32::windows_file_calls().write_exactly(p_file, p_bytes, p_length / 2);
	TerminateProcess(GetCurrentProcess(), 9);
	return false;
}

int append_until_killed(const String &p_folder, uint64_t p_run, bool p_crash_in_second_write = false) {
	Ref<OstrelAccountJournal> journal = memnew(OstrelAccountJournal);
	if (!bool(journal->open(p_folder, false).get("ok", false))) {
		return 2;
	}
	const Dictionary contents = journal->read();
	if (!bool(contents.get("ok", false))) {
		return 3;
	}
	int64_t size = PackedByteArray(contents["bytes"]).size();
	for (int64_t index = 0; index < k_append_count_cap; index++) {
		const std::vector<uint8_t> record = ostrel::accounts::testing::test_record(p_run, uint64_t(index));
		PackedByteArray bytes;
		bytes.resize(int64_t(record.size()));
		std::memcpy(bytes.ptrw(), record.data(), record.size());
		const Dictionary appended = journal->append(bytes, size);
		if (!bool(appended.get("ok", false))) {
			return 4;
		}
		size = int64_t(appended["size"]);
		const uint64_t acknowledged = uint64_t(size);
		write_output(&acknowledged, sizeof(acknowledged));
		if (p_crash_in_second_write) {
			ostrel::accounts::win32::file_calls().write_exactly = write_half_then_crash;
		}
	}
	return 0;
}

} // namespace

int main() {
	int count = 0;
	wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
	if (arguments == nullptr || count < 3) {
		return 64;
	}
	const std::wstring mode = arguments[1];
	const String target(arguments[2]);
	if (mode == L"hold-lease") {
		return hold_lease(target);
	}
	if (mode == L"hold-journal") {
		return hold_journal(target);
	}
	if ((mode == L"append" || mode == L"append-torn") && count == 4) {
		return append_until_killed(target, uint64_t(_wtoi64(arguments[3])), mode == L"append-torn");
	}
	return 64;
}
