#pragma once

// A copy of password bytes in libsodium's guarded memory (guard pages, locked against swapping).
// Freeing it wipes it; it is freed at the latest when the holder goes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrel::password {

class GuardedPassword {
public:
	GuardedPassword() = default;
	GuardedPassword(GuardedPassword &&p_other) noexcept;
	GuardedPassword &operator=(GuardedPassword &&p_other) noexcept;
	GuardedPassword(const GuardedPassword &) = delete;
	GuardedPassword &operator=(const GuardedPassword &) = delete;
	~GuardedPassword() { release(); }

	// An empty holder when the guarded allocation fails.
	static GuardedPassword copy_of(std::span<const uint8_t> p_password);

	void release();

	bool is_held() const { return bytes != nullptr; }
	const unsigned char *data() const { return bytes; }
	int64_t length() const { return byte_count; }

private:
	unsigned char *bytes = nullptr;
	int64_t byte_count = 0;
};

} // namespace ostrel::password
