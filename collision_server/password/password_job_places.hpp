#pragma once

// The process-wide limit on password jobs: at most PASSWORD_MAX_GLOBAL_JOBS reserved or running
// at once, whichever verifier object holds them. That bounds Argon2id's memory to two areas.

#include <cstdint>

namespace ostrel::password {

// Takes one place if one is free; false when all are taken.
bool reserve_password_job_place();
// Gives back a place taken by reserve_password_job_place.
void release_password_job_place();
// Places taken right now (read without any lock).
int32_t active_password_jobs();

} // namespace ostrel::password
