#pragma once

// Whether libsodium could be initialised. The first call in the process runs sodium_init exactly
// once, even when several threads arrive together; its answer is kept for the life of the process
// and never retried.

namespace ostrel::password {

bool password_sodium_ready();

} // namespace ostrel::password
