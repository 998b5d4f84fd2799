/*
 * Exposes password jobs to scripts and translates between engine types and the job runner's own.
 * Both start calls meet in start_password_job, which borrows the password and verifier as views,
 * passes them to the runner and turns its answer into a Dictionary. A script then polls
 * take_result, whose keys depend on how the job ended. All job state lives in the runner; this
 * class adds none.
 */
#include "password/password_verifier.hpp"

#include "password/password_job_places.hpp"
#include "password/password_policy.hpp"

#include <sodium.h>

#include <span>
#include <string_view>

namespace godot {

using ostrel::password::PasswordJobMode;
using ostrel::password::PasswordJobResult;
using ostrel::password::PasswordJobStart;

OstrelPasswordVerifier::~OstrelPasswordVerifier() {
	close();
}

void OstrelPasswordVerifier::_bind_methods() {
	// The quoted names are what scripts call, so they must stay as they are even when a C++ method
	// is renamed.
	ClassDB::bind_method(D_METHOD("start_hash", "password"), &OstrelPasswordVerifier::start_hash);
	ClassDB::bind_method(D_METHOD("start_verify", "password", "verifier"), &OstrelPasswordVerifier::start_verify);
	ClassDB::bind_method(D_METHOD("take_result"), &OstrelPasswordVerifier::take_result);
	ClassDB::bind_method(D_METHOD("info"), &OstrelPasswordVerifier::info);
	ClassDB::bind_method(D_METHOD("busy"), &OstrelPasswordVerifier::busy);
	ClassDB::bind_method(D_METHOD("cancel"), &OstrelPasswordVerifier::cancel);
	ClassDB::bind_method(D_METHOD("close"), &OstrelPasswordVerifier::close);
}

Dictionary OstrelPasswordVerifier::start_hash(const PackedByteArray &p_password) {
	return start_password_job(p_password, String(), PasswordJobMode::HASH);
}

Dictionary OstrelPasswordVerifier::start_verify(const PackedByteArray &p_password, const String &p_verifier) {
	return start_password_job(p_password, p_verifier, PasswordJobMode::VERIFY);
}

Dictionary OstrelPasswordVerifier::start_password_job(const PackedByteArray &p_password, const String &p_verifier,
		PasswordJobMode p_mode) {
	const std::span<const uint8_t> password(p_password.ptr(), size_t(p_password.size()));
	// Passed separately because an overlong verifier arrives as an empty view: 200 characters give
	// a count of 200 and no text, while a hash job gives 0 and no text.
	const int64_t verifier_characters = p_verifier.length();
	// A verifier that long is refused unread, so it is not converted either.
	CharString verifier_utf8 = verifier_characters < ostrel::password::PASSWORD_VERIFIER_CHARACTER_LIMIT
			? p_verifier.utf8()
			: CharString();
	const std::string_view verifier(verifier_utf8.get_data(), size_t(verifier_utf8.length()));

	// Both views borrow memory owned here or by the caller, so the wipe below has to wait until
	// this call returns.
	const PasswordJobStart start = jobs.start_job(password, verifier_characters, verifier, p_mode);
	// The job holds its own copy; this one goes the way the job's does, wiped.
	if (verifier_utf8.length() > 0) {
		sodium_memzero(verifier_utf8.ptrw(), size_t(verifier_utf8.length()));
	}
	// Looked at only after the wipe, so a refused start clears its copy too.
	if (start.reason != nullptr) {
		return failure_result(start.reason);
	}
	Dictionary result;
	result["ok"] = true;
	result["job_id"] = start.job_id;
	return result;
}

Dictionary OstrelPasswordVerifier::take_result() {
	PasswordJobResult outcome;
	jobs.take_result(outcome);
	Dictionary result;
	result["ready"] = outcome.ready;
	// Here the answer has the single key ready, so scripts must test that before reading ok or
	// job_id.
	if (!outcome.ready) {
		return result;
	}
	result["job_id"] = outcome.job_id;
	result["ok"] = outcome.ok;
	// Tested before ok, so a cancelled job never shows matched or a verifier, whatever ok says.
	if (outcome.cancelled) {
		result["cancelled"] = true;
		result["reason"] = outcome.reason;
	} else if (outcome.ok) {
		result["matched"] = outcome.matched;
		if (!outcome.verifier.is_empty()) {
			result["verifier"] = String::utf8(outcome.verifier.c_str(), int64_t(outcome.verifier.size()));
		}
	} else {
		result["reason"] = outcome.reason;
	}
	return result; // outcome.verifier is wiped as it goes
}

Dictionary OstrelPasswordVerifier::info() const {
	Dictionary result;
	result["algorithm"] = "argon2id13";
	result["library"] = sodium_version_string();
	result["policy"] = 1;
	// A Variant holds integers as signed 64-bit values; 67108864 and 2 both fit.
	result["memory_bytes"] = int64_t(ostrel::password::PASSWORD_MEMORY_BYTES);
	result["operations"] = int64_t(ostrel::password::PASSWORD_OPERATIONS);
	result["max_password_bytes"] = ostrel::password::PASSWORD_MAX_BYTES;
	result["max_global_jobs"] = ostrel::password::PASSWORD_MAX_GLOBAL_JOBS;
	// The one figure here that can change between calls, so it may be out of date by the time a
	// script acts on it.
	result["active_jobs"] = ostrel::password::active_password_jobs();
	return result;
}

bool OstrelPasswordVerifier::busy() const {
	return jobs.busy();
}

void OstrelPasswordVerifier::cancel() {
	jobs.cancel();
}

void OstrelPasswordVerifier::close() {
	jobs.close();
}

// Carries no job_id because no job was accepted; a job that fails later reports its reason through
// take_result, with its number.
Dictionary OstrelPasswordVerifier::failure_result(const char *p_reason) {
	Dictionary result;
	result["ok"] = false;
	result["reason"] = p_reason;
	return result;
}

} // namespace godot
