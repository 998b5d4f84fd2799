/*
 * Runs one password job on a POSIX thread. The running flag marks a thread still to be joined, and
 * hand_over moves that duty to another holder.
 */
#include "password/password_worker_thread.hpp"

#include "password/password_job.hpp"

namespace ostrel::password {

namespace {

void *password_worker_entry(void *p_job) {
	run_password_job_and_free(static_cast<PasswordJob *>(p_job));
	return nullptr;
}

} // namespace

bool PasswordWorkerThread::start(PasswordJob *p_job) {
	// After a failed pthread_create the contents of thread are undefined, so join tests running
	// instead.
	running = pthread_create(&thread, nullptr, password_worker_entry, p_job) == 0;
	return running;
}

void PasswordWorkerThread::hand_over(PasswordWorkerThread &r_taker) {
	r_taker.thread = thread;
	r_taker.running = running;
	running = false;
}

void PasswordWorkerThread::join() {
	if (running) {
		pthread_join(thread, nullptr);
		running = false;
	}
}

} // namespace ostrel::password
