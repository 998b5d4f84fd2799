/*
 * Holds one lock file open on behalf of scripts and turns each outcome into a dictionary. The path
 * is checked, rewritten to its extended-length form and then opened, and the resulting handle is
 * the only state: a non-null lock_file means the lease is held.
 */
#include "accounts/checkpoint_lease.hpp"

#include "accounts/extended_length_path.hpp"
#include "accounts/store_path_checks.hpp"

namespace godot {

namespace win32 = ostrel::accounts::win32;

OstrelCheckpointLease::~OstrelCheckpointLease() {
	close();
}

Dictionary OstrelCheckpointLease::acquire(const String &p_path) {
	// Opening again here would overwrite lock_file and lose the first handle, leaving the file
	// locked until the process ended.
	if (lock_file != nullptr) {
		return make_lease_failure("checkpoint_lease_already_held", 0);
	}
	if (!ostrel::accounts::is_valid_lock_path(p_path)) {
		return make_lease_failure("checkpoint_lock_path", 0);
	}

	const win32::OpenResult opened = win32::open_lock_file(ostrel::accounts::to_extended_length_path(p_path));
	if (opened.handle == nullptr) {
		const bool in_use = opened.error == win32::k_error_sharing_violation;
		return make_lease_failure(in_use ? "checkpoint_in_use" : "checkpoint_lock_open", opened.error);
	}

	lock_file = opened.handle;
	Dictionary result;
	result["ok"] = true;
	return result;
}

bool OstrelCheckpointLease::is_held() const {
	return lock_file != nullptr;
}

void OstrelCheckpointLease::close() {
	if (lock_file != nullptr) {
		win32::close_file(lock_file);
		lock_file = nullptr;
	}
}

Dictionary OstrelCheckpointLease::make_lease_failure(const char *p_reason, uint32_t p_os_error) {
	Dictionary failure;
	failure["ok"] = false;
	failure["reason"] = String(p_reason);
	// Refusals made before the open pass 0 and so carry no "os_error"; a lock file held elsewhere
	// gives "checkpoint_in_use" with 32.
	if (p_os_error != 0) {
		failure["os_error"] = int64_t(p_os_error);
	}
	return failure;
}

void OstrelCheckpointLease::_bind_methods() {
	ClassDB::bind_method(D_METHOD("acquire", "path"), &OstrelCheckpointLease::acquire);
	ClassDB::bind_method(D_METHOD("is_held"), &OstrelCheckpointLease::is_held);
	ClassDB::bind_method(D_METHOD("close"), &OstrelCheckpointLease::close);
}

} // namespace godot
