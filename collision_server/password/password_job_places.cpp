#include "password/password_job_places.hpp"

#include "password/password_policy.hpp"

#include <atomic>

namespace ostrel::password {

namespace {

std::atomic<int32_t> active_job_counter{ 0 };

} // namespace

bool reserve_password_job_place() {
	int32_t observed = active_job_counter.load();
	while (observed < PASSWORD_MAX_GLOBAL_JOBS) {
		// On failure observed is refreshed with the value another thread just wrote.
		if (active_job_counter.compare_exchange_weak(observed, observed + 1)) {
			return true;
		}
	}
	return false;
}

void release_password_job_place() {
	active_job_counter.fetch_sub(1);
}

int32_t active_password_jobs() {
	return active_job_counter.load();
}

} // namespace ostrel::password
