#pragma once

// The record a worker thread gets, and the worker's body. A worker touches no engine value: it
// gets plain bytes and publishes plain flags and text to the job runner.

#include "password/guarded_password.hpp"
#include "password/password_text.hpp"

#include <cstdint>

namespace ostrel::password {

class PasswordJobRunner;

enum class PasswordJobMode : uint8_t {
	HASH = 0,
	VERIFY = 1,
};

struct PasswordJob {
	// Not owning: the runner joins its worker before it goes, so it outlives the job, and the
	// worker can never be the one to destroy it.
	PasswordJobRunner *verifier_object = nullptr;
	GuardedPassword password_copy;
	PasswordText verifier_text; // empty for a hash job
	PasswordJobMode mode = PasswordJobMode::HASH;
};

// Runs Argon2id, wipes and frees the password copy, publishes the outcome and gives the
// process-wide job place back.
void run_password_job(PasswordJob &p_job);

// The worker thread's whole life: run_password_job, then free the record.
void run_password_job_and_free(PasswordJob *p_job);

} // namespace ostrel::password
