/*
 * Wraps the libsodium and thread calls of a password job as plain functions and keeps two tables
 * of them, a constant one and a changeable one.
 */
#include "password/password_calls.hpp"

#include "password/password_policy.hpp"
#include "password/password_worker_thread.hpp"
#include "password/sodium_ready.hpp"

#include <sodium.h>

namespace ostrel::password {

namespace {

void *sodium_guarded_allocate(size_t p_length) {
	return sodium_malloc(p_length);
}

bool start_worker_thread(PasswordWorkerThread &r_worker, PasswordJob *p_job) {
	return r_worker.start(p_job);
}

int argon2id_hash(char *r_text, const char *p_password, unsigned long long p_length) {
	return crypto_pwhash_str_alg(r_text, p_password, p_length, PASSWORD_OPERATIONS, PASSWORD_MEMORY_BYTES,
			crypto_pwhash_ALG_ARGON2ID13);
}

// Filled by position, so the entries must keep the order of the fields in PasswordCalls.
constexpr PasswordCalls k_library_calls = {
	password_sodium_ready,
	sodium_guarded_allocate,
	start_worker_thread,
	argon2id_hash,
};

// A separate copy: changing it leaves k_library_calls intact to restore from.
PasswordCalls calls_in_use = k_library_calls;

} // namespace

const PasswordCalls &library_password_calls() {
	return k_library_calls;
}

PasswordCalls &password_calls() {
	return calls_in_use;
}

} // namespace ostrel::password
