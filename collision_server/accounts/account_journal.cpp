/*
 * Keeps an append-only journal file for a script, guarded by a lease on a lock file in the same
 * directory. Opening takes the lease first and the file second; reading returns the whole content,
 * and appending succeeds only if the file still has the size the caller expects. A mismatch or a
 * failed write marks the journal, after which reads and appends are refused until it is closed and
 * opened again. Public calls take one mutex and report through a Dictionary with an ok flag and,
 * on failure, a reason.
 */
#include "accounts/account_journal.hpp"

#include "accounts/extended_length_path.hpp"
#include "accounts/journal_limits.hpp"
#include "accounts/store_path_checks.hpp"

#include <godot_cpp/core/memory.hpp>

#include <optional>

namespace godot {

namespace accounts = ostrel::accounts;
namespace win32 = ostrel::accounts::win32;

namespace {

// Separates the two outcomes a caller can act on, a file that already exists and one that is
// missing, from all other errors, which share one reason.
const char *journal_open_failure(uint32_t p_error) {
	switch (p_error) {
		case win32::k_error_file_exists:
		case win32::k_error_already_exists:
			return "account_policy_exists";
		case win32::k_error_file_not_found:
			return "account_policy_missing";
		default:
			return "account_journal_open";
	}
}

Dictionary success() {
	Dictionary result;
	result["ok"] = true;
	return result;
}

} // namespace

// Releases file and lease for an owner that never called close().
OstrelAccountJournal::~OstrelAccountJournal() {
	std::lock_guard<std::mutex> lock(mutex);
	release_handles();
}

// A journal marked for reopening still holds its file, so it also counts as open and must be
// closed first. Failures after the lease is requested go through release_handles(), not close(),
// which would lock the held mutex a second time.
Dictionary OstrelAccountJournal::open(const String &p_directory, bool p_create) {
	std::lock_guard<std::mutex> lock(mutex);
	if (journal_file != nullptr) {
		return make_journal_failure("account_journal_already_open");
	}
	if (!accounts::is_valid_accounts_directory(p_directory)) {
		return make_journal_failure("account_directory_invalid");
	}

	// The journal's own lease is built the way the engine builds one for a script. (memnew answers
	// a Ref for a RefCounted class from godot-cpp 4.7 on and a plain pointer before; this form takes both.)
	Ref<OstrelCheckpointLease> lease = memnew(OstrelCheckpointLease);
	store_lease = lease;
	const Dictionary leased = store_lease->acquire(p_directory.path_join(".accounts.lock"));
	if (!bool(leased.get("ok", false))) {
		release_handles();
		return make_journal_failure("account_store_in_use_or_unavailable");
	}

	const std::u16string journal_name = accounts::to_extended_length_path(p_directory.path_join("policy.journal"));
	const win32::OpenResult opened = win32::open_journal_file(journal_name, p_create);
	if (opened.handle == nullptr) {
		release_handles();
		return make_journal_failure(journal_open_failure(opened.error));
	}
	if (!win32::is_ordinary_file(opened.handle)) {
		// The handle is not yet in journal_file, so release_handles() would not close it.
		win32::close_file(opened.handle);
		release_handles();
		return make_journal_failure("account_journal_file_type");
	}

	journal_file = opened.handle;
	needs_reopen = false;
	return success();
}

Dictionary OstrelAccountJournal::read() {
	std::lock_guard<std::mutex> lock(mutex);
	if (!is_usable()) {
		return make_journal_failure("account_journal_unavailable");
	}

	const std::optional<uint64_t> size = win32::file_size(journal_file);
	if (!size || !win32::seek_to_start(journal_file)) {
		return make_journal_failure("account_journal_read");
	}
	// Checked before the buffer is allocated and before the size is narrowed to 32 bits for the
	// read.
	if (!accounts::is_readable_journal_size(*size)) {
		return make_journal_failure("account_journal_size");
	}

	PackedByteArray bytes;
	bytes.resize(int64_t(*size));
	// An empty file is a success with an empty array; there is nothing to read.
	if (*size > 0 && !win32::read_exactly(journal_file, bytes.ptrw(), uint32_t(*size))) {
		return make_journal_failure("account_journal_read");
	}

	Dictionary result = success();
	result["bytes"] = bytes;
	return result;
}

// The expected size detects changes made behind the caller's back. With 120 bytes in the file and
// 120 expected, appending 30 returns 150, which is the value to pass next time. Had the file grown
// to 130, nothing would be written.
Dictionary OstrelAccountJournal::append(const PackedByteArray &p_bytes, int64_t p_expected_size) {
	std::lock_guard<std::mutex> lock(mutex);
	if (!is_usable()) {
		return make_journal_failure("account_journal_unavailable");
	}
	const int64_t length = p_bytes.size();
	// A refusal here happens before the file is touched, so the journal stays usable.
	if (!accounts::is_append_within_limits(length, p_expected_size)) {
		return make_journal_failure("account_journal_capacity");
	}

	const std::optional<uint64_t> size = win32::file_size(journal_file);
	if (!size || *size != uint64_t(p_expected_size) || !win32::seek_to_end(journal_file)) {
		needs_reopen = true;
		return make_journal_failure("account_journal_changed");
	}
	if (!win32::write_exactly(journal_file, p_bytes.ptr(), uint32_t(length)) || !win32::flush(journal_file)) {
		// Some or all of the bytes may be in the file. Cut it back to the size the script knows, so
		// that later appends do not land behind a torn record; should that fail too, the torn bytes
		// stay for the script's framing to find at its next read.
		win32::truncate_to(journal_file, uint64_t(p_expected_size));
		// Set even if the cut succeeded, so the caller has to reopen before it can read or append
		// again.
		needs_reopen = true;
		return make_journal_failure("account_journal_write", true);
	}

	Dictionary result = success();
	result["size"] = p_expected_size + length;
	return result;
}

void OstrelAccountJournal::close() {
	std::lock_guard<std::mutex> lock(mutex);
	release_handles();
}

bool OstrelAccountJournal::is_usable() const {
	return journal_file != nullptr && !needs_reopen;
}

// Expects the caller to hold the mutex. The file is closed before the lease is given up, so the
// next holder does not meet a handle still open here. Repeated calls do nothing further, since
// both members are emptied.
void OstrelAccountJournal::release_handles() {
	if (journal_file != nullptr) {
		win32::close_file(journal_file);
		journal_file = nullptr;
	}
	if (store_lease.is_valid()) {
		store_lease->close();
		store_lease.unref();
	}
	needs_reopen = false;
}

// The uncertain key is present only when bytes may have reached the file; its absence means no
// such doubt.
Dictionary OstrelAccountJournal::make_journal_failure(const char *p_reason, bool p_uncertain) {
	Dictionary failure;
	failure["ok"] = false;
	failure["reason"] = String(p_reason);
	if (p_uncertain) {
		failure["uncertain"] = true;
	}
	return failure;
}

void OstrelAccountJournal::_bind_methods() {
	ClassDB::bind_method(D_METHOD("open", "directory", "create"), &OstrelAccountJournal::open);
	ClassDB::bind_method(D_METHOD("read"), &OstrelAccountJournal::read);
	ClassDB::bind_method(D_METHOD("append", "bytes", "expected_size"), &OstrelAccountJournal::append);
	ClassDB::bind_method(D_METHOD("close"), &OstrelAccountJournal::close);
}

} // namespace godot
