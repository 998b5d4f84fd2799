#pragma once

// OstrelPasswordVerifier: Argon2id hashing and verification for the server's scripts. A start call
// checks its input, hands a guarded copy of the password to a worker thread of its own and answers
// at once with a job number; take_result collects the answer once the worker is done. One job per
// object at a time, and two in the whole process.

#include "password/password_job.hpp"
#include "password/password_job_runner.hpp"

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

namespace godot {

class OstrelPasswordVerifier : public RefCounted {
	GDCLASS(OstrelPasswordVerifier, RefCounted)

public:
	OstrelPasswordVerifier() = default;
	// Waits for a running job to end and wipes a result nobody collected.
	~OstrelPasswordVerifier();

	// {"ok": true, "job_id": n}, or {"ok": false, "reason": ...}.
	Dictionary start_hash(const PackedByteArray &p_password);
	Dictionary start_verify(const PackedByteArray &p_password, const String &p_verifier);
	// {"ready": false} until the worker is done, then the job's answer (once).
	Dictionary take_result();
	Dictionary info() const;
	bool busy() const;
	// The job goes on, but is collected as cancelled and its text is dropped.
	void cancel();
	// Drops the job, waiting for a running worker to end.
	void close();

protected:
	static void _bind_methods();

private:
	Dictionary start_password_job(const PackedByteArray &p_password, const String &p_verifier,
			ostrel::password::PasswordJobMode p_mode);
	static Dictionary failure_result(const char *p_reason);

	ostrel::password::PasswordJobRunner jobs;
};

} // namespace godot
