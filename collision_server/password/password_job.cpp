/*
 * Runs one password job on its worker thread, from the guarded password copy to the published
 * outcome. The mode picks either a check against the stored verifier or a new hash made through
 * the call table. Both paths then wipe the copy, publish to the runner and give back the job
 * place, in that order.
 */
#include "password/password_job.hpp"

#include "password/password_calls.hpp"
#include "password/password_job_places.hpp"
#include "password/password_job_runner.hpp"
#include "password/password_policy.hpp"

#include <sodium.h>

#include <cstring>
#include <memory>

namespace ostrel::password {

namespace {

const char *password_bytes(const PasswordJob &p_job) {
	return reinterpret_cast<const char *>(p_job.password_copy.data());
}

unsigned long long password_length(const PasswordJob &p_job) {
	return static_cast<unsigned long long>(p_job.password_copy.length());
}

bool password_matches(const PasswordJob &p_job) {
	return crypto_pwhash_str_verify(p_job.verifier_text.c_str(), password_bytes(p_job), password_length(p_job)) == 0;
}

bool hash_password(const PasswordJob &p_job, PasswordText &r_text) {
	char output[crypto_pwhash_STRBYTES] = {};
	bool ok = password_calls().hash_password(output, password_bytes(p_job), password_length(p_job)) == 0;
	if (ok) {
		// The length is bounded by the buffer, so the text needs no terminator to be read within
		// it.
		ok = r_text.assign(std::string_view(output, strnlen(output, sizeof(output))));
	}
	sodium_memzero(output, sizeof(output));
	return ok;
}

} // namespace

void run_password_job(PasswordJob &p_job) {
	bool ok = true;
	bool matched = false;
	PasswordText text; // wiped when it goes, whether or not it was published
	if (p_job.mode == PasswordJobMode::VERIFY) {
		matched = password_matches(p_job); // a mismatch is an answer, not a failure
	} else {
		ok = hash_password(p_job, text);
	}
	// Freed before publishing, so the password is gone by the time a result can be collected.
	p_job.password_copy.release();
	p_job.verifier_object->publish(ok, matched, text);
	release_password_job_place();
}

void run_password_job_and_free(PasswordJob *p_job) {
	// Takes over the record that launch_worker let go of, and frees it after the job has run.
	std::unique_ptr<PasswordJob> job(p_job);
	run_password_job(*job);
}

} // namespace ostrel::password
