#pragma once

// One verifier object's jobs on plain data: at most one job at a time, run on a worker thread of
// its own, collected later. Every call comes from one script thread at a time; the worker takes
// the mutex once, to publish, so nothing here waits on it while holding the mutex.

#include "password/password_job.hpp"
#include "password/password_job_slot.hpp"
#include "password/password_text.hpp"
#include "password/password_worker_thread.hpp"

#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

namespace ostrel::password {

struct PasswordJobStart {
	const char *reason = nullptr; // the refusal; nullptr when the job started
	int64_t job_id = 0;
};

struct PasswordJobResult {
	bool ready = false;
	int64_t job_id = 0;
	bool ok = false;
	bool cancelled = false;
	bool matched = false;
	const char *reason = nullptr; // when ok is false
	PasswordText verifier; // a hash job's text; wiped when the result goes
};

class PasswordJobRunner {
public:
	PasswordJobRunner() = default;
	PasswordJobRunner(const PasswordJobRunner &) = delete;
	PasswordJobRunner &operator=(const PasswordJobRunner &) = delete;
	~PasswordJobRunner() { close(); }

	// p_verifier_characters is the verifier's length in characters as the caller counts them,
	// p_verifier its UTF-8 bytes (empty for a hash job).
	PasswordJobStart start_job(std::span<const uint8_t> p_password, int64_t p_verifier_characters,
			std::string_view p_verifier, PasswordJobMode p_mode);
	// r_result must be fresh; it stays not ready until the worker has published.
	void take_result(PasswordJobResult &r_result);
	bool busy() const;
	void cancel();
	// Drops the job, waiting for a running worker to end.
	void close();

private:
	friend void run_password_job(PasswordJob &p_job);

	PasswordJobStart refuse_before_reserving(std::span<const uint8_t> p_password,
			int64_t p_verifier_characters, std::string_view p_verifier, PasswordJobMode p_mode) const;
	bool launch_worker(GuardedPassword p_copy, std::string_view p_verifier, PasswordJobMode p_mode);
	// Called by the worker, once.
	void publish(bool p_ok, bool p_matched, PasswordText &p_text);

	mutable std::mutex mutex;
	PasswordWorkerThread worker; // started under the mutex, joined outside it
	PasswordJobSlot slot;
};

} // namespace ostrel::password
