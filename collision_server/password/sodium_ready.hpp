#pragma once

namespace ostrel::password {

// Whether libsodium could be initialised. The first call in the process runs sodium_init exactly
// once, even when several threads arrive together; its answer is kept for the life of the process
// and never retried.
bool password_sodium_ready();

} // namespace ostrel::password
