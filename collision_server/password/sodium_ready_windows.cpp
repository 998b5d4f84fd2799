#include "password/sodium_ready.hpp"

#include <sodium.h>
#include <windows.h>

namespace ostrel::password {

namespace {

INIT_ONCE sodium_init_once = INIT_ONCE_STATIC_INIT;
bool sodium_ready = false; // written once inside the one-time initialisation, only read after it

} // namespace

bool password_sodium_ready() {
	BOOL pending = FALSE;
	if (!InitOnceBeginInitialize(&sodium_init_once, 0, &pending, nullptr)) {
		return false;
	}
	if (pending) {
		// sodium_init answers 0 when it initialised now and 1 when that was done already.
		sodium_ready = sodium_init() >= 0;
		InitOnceComplete(&sodium_init_once, 0, nullptr);
	}
	return sodium_ready;
}

} // namespace ostrel::password
