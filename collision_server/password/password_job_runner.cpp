/*
 * Starts, cancels and collects one password job at a time for its owner. start_job checks the
 * request, reserves a process-wide place, copies the password and launches a worker, which later
 * calls publish. take_result joins that worker and hands its outcome out, while close cancels,
 * joins and drops the job. The slot is shared with the worker and is touched only under the mutex.
 */
#include "password/password_job_runner.hpp"

#include "password/password_calls.hpp"
#include "password/password_job_places.hpp"
#include "password/password_policy.hpp"
#include "password/password_reasons.hpp"

#include <memory>
#include <new>
#include <utility>

namespace ostrel::password {

PasswordJobStart PasswordJobRunner::refuse_before_reserving(std::span<const uint8_t> p_password,
		int64_t p_verifier_characters, std::string_view p_verifier, PasswordJobMode p_mode) const {
	if (slot.busy) {
		return { PASSWORD_WORKER_BUSY };
	}
	if (p_password.empty() || int64_t(p_password.size()) > PASSWORD_MAX_BYTES) {
		return { INVALID_PASSWORD_BYTES };
	}
	// Has to pass before start_job asks for guarded memory, which comes from the same library.
	if (!password_calls().sodium_ready()) {
		return { PASSWORD_LIBRARY_UNAVAILABLE };
	}
	if (p_verifier_characters >= PASSWORD_VERIFIER_CHARACTER_LIMIT) {
		return { UNSUPPORTED_PASSWORD_VERIFIER };
	}
	if (p_mode == PasswordJobMode::VERIFY && !verifier_matches_policy(p_verifier)) {
		return { UNSUPPORTED_PASSWORD_VERIFIER };
	}
	return {};
}

PasswordJobStart PasswordJobRunner::start_job(std::span<const uint8_t> p_password,
		int64_t p_verifier_characters, std::string_view p_verifier, PasswordJobMode p_mode) {
	std::lock_guard lock(mutex);
	const PasswordJobStart refusal = refuse_before_reserving(p_password, p_verifier_characters, p_verifier, p_mode);
	// Nothing has been reserved up to here, so a refusal needs no undoing. After the reservation
	// below, each failing path must give the place back itself.
	if (refusal.reason != nullptr) {
		return refusal;
	}
	if (!reserve_password_job_place()) {
		return { PASSWORD_WORKER_CAPACITY };
	}
	GuardedPassword copy = GuardedPassword::copy_of(p_password);
	if (!copy.is_held()) {
		release_password_job_place();
		return { PASSWORD_MEMORY_UNAVAILABLE };
	}
	// The mutex stays held until start_job returns, so even a very fast worker cannot publish
	// before the slot and the job number are settled.
	slot.begin_job();
	if (!launch_worker(std::move(copy), p_verifier, p_mode)) {
		// The job number stays spent: it is never reported.
		release_password_job_place();
		slot.busy = false;
		return { PASSWORD_WORKER_UNAVAILABLE };
	}
	return { nullptr, slot.job_counter };
}

bool PasswordJobRunner::launch_worker(GuardedPassword p_copy, std::string_view p_verifier, PasswordJobMode p_mode) {
	std::unique_ptr<PasswordJob> job(new (std::nothrow) PasswordJob);
	if (job == nullptr || !job->verifier_text.assign(p_verifier)) {
		return false;
	}
	job->verifier_object = this;
	job->password_copy = std::move(p_copy);
	job->mode = p_mode;
	// If the start fails, job still owns the record, and its destructor frees the password copy
	// with it.
	if (!password_calls().start_worker(worker, job.get())) {
		return false;
	}
	job.release(); // the worker frees it
	return true;
}

void PasswordJobRunner::publish(bool p_ok, bool p_matched, PasswordText &p_text) {
	std::lock_guard lock(mutex);
	slot.ok = p_ok;
	slot.matched = p_matched;
	// After a cancel the text stays with the worker, whose own PasswordText wipes it.
	if (!slot.cancelled) {
		slot.result_text.take(p_text);
	}
	slot.done = true;
}

void PasswordJobRunner::take_result(PasswordJobResult &r_result) {
	std::unique_lock lock(mutex);
	if (!slot.busy || !slot.done) {
		r_result.ready = false;
		return;
	}
	// The worker has published; it may still be on its way out. Only the caller that takes the
	// thread out under the mutex joins it, so two threads on one object cannot both join it.
	PasswordWorkerThread finishing;
	// busy stays true during the join, so start_job refuses and cannot put a new thread into
	// worker meanwhile.
	worker.hand_over(finishing);
	lock.unlock();
	finishing.join();
	lock.lock();
	if (!slot.busy || !slot.done) {
		// Another thread's take_result or close dropped the job meanwhile.
		r_result.ready = false;
		return;
	}

	r_result.ready = true;
	r_result.job_id = slot.job_counter;
	// A cancel may also arrive after publishing. With slot.ok true and slot.cancelled true, the
	// caller gets ok false and PASSWORD_JOB_CANCELLED, and drop_job wipes the unused text.
	r_result.ok = slot.ok && !slot.cancelled;
	r_result.cancelled = slot.cancelled;
	if (slot.cancelled) {
		r_result.reason = PASSWORD_JOB_CANCELLED;
	} else if (slot.ok) {
		r_result.matched = slot.matched;
		r_result.verifier.take(slot.result_text);
	} else {
		r_result.reason = PASSWORD_HASH_FAILED;
	}
	slot.drop_job();
}

bool PasswordJobRunner::busy() const {
	std::lock_guard lock(mutex);
	return slot.busy;
}

void PasswordJobRunner::cancel() {
	std::lock_guard lock(mutex);
	if (slot.busy) {
		// Only marks the job: the worker runs to its end, and the slot stays busy until
		// take_result or close.
		slot.cancelled = true;
	}
}

void PasswordJobRunner::close() {
	PasswordWorkerThread running;
	{
		std::lock_guard lock(mutex);
		if (slot.busy) {
			// Set before the join, so a worker that has not yet published keeps its text out of
			// the slot.
			slot.cancelled = true;
		}
		worker.hand_over(running);
	}
	running.join(); // a running worker needs the mutex to publish, so it is not held here
	std::lock_guard lock(mutex);
	slot.drop_job();
}

} // namespace ostrel::password
