#pragma once

// The operating-system thread of one password job. It runs the job, frees its record and ends.
// Starting reports failure instead of throwing; joining waits for the thread to end.

#ifndef _WIN32
#include <pthread.h>
#endif

namespace ostrel::password {

struct PasswordJob;

class PasswordWorkerThread {
public:
	PasswordWorkerThread() = default;
	PasswordWorkerThread(const PasswordWorkerThread &) = delete;
	PasswordWorkerThread &operator=(const PasswordWorkerThread &) = delete;
	~PasswordWorkerThread() { join(); }

	// Starts a thread that runs p_job and frees it. On failure p_job stays the caller's.
	bool start(PasswordJob *p_job);
	// Waits for the thread to end; does nothing when there is none.
	void join();
	// Moves the thread into r_taker (which holds none), leaving none here: whoever takes it is
	// the only one who joins it.
	void hand_over(PasswordWorkerThread &r_taker);

private:
#ifdef _WIN32
	void *handle = nullptr;
#else
	pthread_t thread{};
	bool running = false;
#endif
};

} // namespace ostrel::password
