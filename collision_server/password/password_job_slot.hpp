#pragma once

// The job state of one verifier object, guarded by that object's mutex.
//
//   Idle      busy false, done false
//   Running   busy true,  done false   (a worker is at work)
//   Finished  busy true,  done true    (the worker has published; take_result collects)

#include "password/password_text.hpp"

#include <cstdint>

namespace ostrel::password {

struct PasswordJobSlot {
	bool busy = false; // started and not yet collected or dropped
	bool done = false; // the worker has published its outcome
	bool cancelled = false; // cancel or close came while the job was held
	bool ok = false; // the hash was made, or the verification ran
	bool matched = false; // verify job: the password matches
	int64_t job_counter = 0; // last job number issued by this object
	PasswordText result_text; // a finished hash job's verifier text

	// Enters Running under the next job number.
	void begin_job() {
		busy = true;
		done = false;
		cancelled = false;
		ok = false;
		matched = false;
		++job_counter;
	}

	// Back to Idle; a text not handed out is wiped.
	void drop_job() {
		result_text.wipe();
		busy = false;
		done = false;
	}
};

} // namespace ostrel::password
