/*
 * Moves, fills and frees one block of guarded memory for a password, leaving each block with a
 * single holder.
 */
#include "password/guarded_password.hpp"

#include "password/password_calls.hpp"

#include <sodium.h>

#include <cstring>
#include <utility>

namespace ostrel::password {

GuardedPassword::GuardedPassword(GuardedPassword &&p_other) noexcept :
		bytes(std::exchange(p_other.bytes, nullptr)),
		byte_count(std::exchange(p_other.byte_count, 0)) {}

GuardedPassword &GuardedPassword::operator=(GuardedPassword &&p_other) noexcept {
	// Without this check a self-move would free the block and lose the password.
	if (this != &p_other) {
		release();
		bytes = std::exchange(p_other.bytes, nullptr);
		byte_count = std::exchange(p_other.byte_count, 0);
	}
	return *this;
}

GuardedPassword GuardedPassword::copy_of(std::span<const uint8_t> p_password) {
	GuardedPassword copy;
	// The block ends in sodium_free, so whatever the call table holds must return sodium_malloc
	// memory or nullptr.
	copy.bytes = static_cast<unsigned char *>(password_calls().guarded_allocate(p_password.size()));
	if (copy.bytes != nullptr) {
		std::memcpy(copy.bytes, p_password.data(), p_password.size());
		copy.byte_count = int64_t(p_password.size());
	}
	return copy;
}

void GuardedPassword::release() {
	if (bytes != nullptr) {
		sodium_free(bytes); // wipes before it unmaps
		// Cleared so that a second release, such as the destructor's, does nothing.
		bytes = nullptr;
		byte_count = 0;
	}
}

} // namespace ostrel::password
