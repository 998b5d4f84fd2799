/*
 * Fixed texts that say why a password job was refused or gave no answer. They have static storage,
 * so the pointers can be passed around without copying or freeing, and a null pointer is left free
 * to mean no failure.
 */
#pragma once

// The verifier's reason codes, as scripts see them.

namespace ostrel::password {

// Scripts compare the text, not the constant's name, so changing a string breaks them.
inline constexpr const char *PASSWORD_WORKER_BUSY = "password_worker_busy";
inline constexpr const char *INVALID_PASSWORD_BYTES = "invalid_password_bytes";
inline constexpr const char *PASSWORD_LIBRARY_UNAVAILABLE = "password_library_unavailable";
inline constexpr const char *UNSUPPORTED_PASSWORD_VERIFIER = "unsupported_password_verifier";
inline constexpr const char *PASSWORD_WORKER_CAPACITY = "password_worker_capacity";
inline constexpr const char *PASSWORD_MEMORY_UNAVAILABLE = "password_memory_unavailable";
inline constexpr const char *PASSWORD_WORKER_UNAVAILABLE = "password_worker_unavailable";
inline constexpr const char *PASSWORD_JOB_CANCELLED = "password_job_cancelled";
inline constexpr const char *PASSWORD_HASH_FAILED = "password_hash_failed";

} // namespace ostrel::password
