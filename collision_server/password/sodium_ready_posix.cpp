#include "password/sodium_ready.hpp"

#include <sodium.h>

namespace ostrel::password {

bool password_sodium_ready() {
	// sodium_init answers 0 when it initialised now and 1 when that was done already. The first
	// caller runs it; the others wait for that answer (a function-local static's guard).
	static const bool sodium_ready = sodium_init() >= 0;
	return sodium_ready;
}

} // namespace ostrel::password
