/*
 * Runs one password job on a Win32 thread. A non-null handle marks a thread still to be joined.
 */
#include "password/password_worker_thread.hpp"

#include "password/password_job.hpp"

#include <windows.h>

namespace ostrel::password {

namespace {

DWORD WINAPI password_worker_entry(LPVOID p_job) {
	run_password_job_and_free(static_cast<PasswordJob *>(p_job));
	return 0;
}

} // namespace

bool PasswordWorkerThread::start(PasswordJob *p_job) {
	handle = CreateThread(nullptr, 0, password_worker_entry, p_job, 0, nullptr);
	return handle != nullptr;
}

void PasswordWorkerThread::hand_over(PasswordWorkerThread &r_taker) {
	r_taker.handle = handle;
	handle = nullptr;
}

void PasswordWorkerThread::join() {
	if (handle != nullptr) {
		WaitForSingleObject(handle, INFINITE);
		// Waiting does not release the handle. Clearing it afterwards makes a second join, such as
		// the destructor's, do nothing.
		CloseHandle(handle);
		handle = nullptr;
	}
}

} // namespace ostrel::password
