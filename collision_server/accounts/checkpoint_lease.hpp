#pragma once

// A checkpoint lease holds one lock file open with a sharing mode that shuts out every other
// writer: while it is held, a second lease on the same file, in this process or another one,
// is refused. Holding the open handle is the whole lock; the file itself is never read, written,
// truncated or deleted, and closing the handle (or the end of the process) releases it.

#include "accounts/win32_file.hpp"

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>

#include <cstdint>

namespace godot {

class OstrelCheckpointLease : public RefCounted {
	GDCLASS(OstrelCheckpointLease, RefCounted)

public:
	OstrelCheckpointLease() = default;
	~OstrelCheckpointLease();

	// Takes the lease on the lock file at p_path (absolute), creating the file when missing.
	// Answers {"ok": true}, or {"ok": false, "reason": ..., "os_error": ...} with "os_error" only
	// for a failed open. A failed acquire leaves the lease as it was.
	Dictionary acquire(const String &p_path);
	bool is_held() const;
	// Releases the lease; does nothing when it is not held.
	void close();

protected:
	static void _bind_methods();

private:
	static Dictionary make_lease_failure(const char *p_reason, uint32_t p_os_error);

	// The open lock file; nullptr when the lease is not held.
	ostrel::accounts::win32::FileHandle lock_file = nullptr;
};

} // namespace godot
