#pragma once

// The account store: one append-only file, "policy.journal", in a folder named "accounts", held
// under a checkpoint lease on the folder's ".accounts.lock". A read hands the script the whole
// journal; an append adds a block of bytes only while the file still has the size the script
// expects, and is written through and flushed to the disk before it is reported. The bytes
// themselves belong to the scripts and are never looked at here.
//
// States: Closed (no handle), Open (handle, usable) and Stale (handle, but an append found the
// file changed or may have written part of its bytes: read and append refuse until the script
// closes, opens and reads afresh). A failed write or flush cuts the file back to the size the
// script expected before the journal goes Stale; only a crash during an append, or a failure of
// that cut, can leave part of one record at the end of the file.

#include "accounts/checkpoint_lease.hpp"
#include "accounts/win32_file.hpp"

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

#include <cstdint>
#include <mutex>

namespace godot {

class OstrelAccountJournal : public RefCounted {
	GDCLASS(OstrelAccountJournal, RefCounted)

public:
	OstrelAccountJournal() = default;
	~OstrelAccountJournal();

	// Takes the store's lease and opens (p_create false) or creates (p_create true) the journal
	// in p_directory, an absolute path whose last component is "accounts". Answers {"ok": true}.
	Dictionary open(const String &p_directory, bool p_create);
	// Answers {"ok": true, "bytes": the whole journal}.
	Dictionary read();
	// Appends p_bytes when the journal has exactly p_expected_size bytes; answers
	// {"ok": true, "size": the new size} once the bytes are on the disk.
	Dictionary append(const PackedByteArray &p_bytes, int64_t p_expected_size);
	// Releases the journal and the lease; does nothing when closed.
	void close();

protected:
	static void _bind_methods();

private:
	bool is_usable() const;
	void release_handles();
	static Dictionary make_journal_failure(const char *p_reason, bool p_uncertain = false);

	// Held for the whole of every bound call and of the destructor.
	std::mutex mutex;
	// The lease on ".accounts.lock" while the journal is open.
	Ref<OstrelCheckpointLease> store_lease;
	// The open "policy.journal"; nullptr while closed.
	ostrel::accounts::win32::FileHandle journal_file = nullptr;
	// Set when an append found the file changed or may have written part of its bytes.
	bool needs_reopen = false;
};

} // namespace godot
