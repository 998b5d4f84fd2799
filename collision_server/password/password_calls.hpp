#pragma once

// The calls that can make a password job fail from outside its own logic, as one table, so that
// a test can put calls of its own in place (to fail them) and put the previous ones back. Tests
// change the table only while no job runs.

#include <cstddef>

namespace ostrel::password {

class PasswordWorkerThread;
struct PasswordJob;

struct PasswordCalls {
	// Whether libsodium could be initialised (password_sodium_ready).
	bool (*sodium_ready)();
	// Guarded memory for a password copy (sodium_malloc); nullptr when none can be had.
	void *(*guarded_allocate)(size_t p_length);
	// Starts the job's worker thread (PasswordWorkerThread::start).
	bool (*start_worker)(PasswordWorkerThread &r_worker, PasswordJob *p_job);
	// Argon2id with the policy's costs into a text area of crypto_pwhash_STRBYTES (crypto_pwhash_str_alg).
	int (*hash_password)(char *r_text, const char *p_password, unsigned long long p_length);
};

// The library's own calls.
const PasswordCalls &library_password_calls();

// The calls in use; the library's own unless a test changed them.
PasswordCalls &password_calls();

} // namespace ostrel::password
