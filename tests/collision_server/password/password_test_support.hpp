#pragma once

// Bounded waits for password jobs: tests poll, and give up after a deadline instead of hanging.

#include "password/password_job_places.hpp"
#include "password/password_job_runner.hpp"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace password_test {

using namespace ostrel::password;

// Far beyond one Argon2id run (about 0.1 s), also under ThreadSanitizer or Wine.
inline constexpr std::chrono::seconds DEADLINE{ 60 };

template <typename Condition>
bool wait_until(Condition p_condition) {
	const auto give_up = std::chrono::steady_clock::now() + DEADLINE;
	while (!p_condition()) {
		if (std::chrono::steady_clock::now() > give_up) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return true;
}

// Every worker of the process has published and given its place back.
inline bool wait_for_idle_workers() {
	return wait_until([] { return active_password_jobs() == 0; });
}

inline bool wait_for_result(PasswordJobRunner &p_runner, PasswordJobResult &r_result) {
	return wait_until([&] {
		p_runner.take_result(r_result);
		return r_result.ready;
	});
}

// Tests of the process-wide limit need their jobs still running when they look, but on a loaded
// machine a job can end before that. A round in which a job had already published proves nothing
// either way; it is run again, at most this many times in all.
inline constexpr int ROUNDS_WHILE_JOBS_RUN = 5;

// True when the runner's job has published (and is then collected); false while it still runs.
inline bool collect_if_published(PasswordJobRunner &p_runner) {
	PasswordJobResult result;
	p_runner.take_result(result);
	return result.ready;
}

// The refusal's reason, or "started".
inline std::string outcome_of(const PasswordJobStart &p_start) {
	return p_start.reason != nullptr ? p_start.reason : "started";
}

inline std::span<const uint8_t> bytes_of(std::string_view p_text) {
	return { reinterpret_cast<const uint8_t *>(p_text.data()), p_text.size() };
}

inline PasswordJobStart start_hash(PasswordJobRunner &p_runner, std::string_view p_password) {
	return p_runner.start_job(bytes_of(p_password), 0, {}, PasswordJobMode::HASH);
}

inline PasswordJobStart start_verify(PasswordJobRunner &p_runner, std::string_view p_password, std::string_view p_verifier) {
	return p_runner.start_job(bytes_of(p_password), int64_t(p_verifier.size()), p_verifier, PasswordJobMode::VERIFY);
}

} // namespace password_test
