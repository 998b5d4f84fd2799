#pragma once

// A kernel handle closed when its owner goes away.

#include <windows.h>

#include <utility>

namespace mirn {

// Windows answers either null or INVALID_HANDLE_VALUE for "no handle", depending on the call.
inline bool is_valid_handle(HANDLE p_handle) {
	return p_handle != nullptr && p_handle != INVALID_HANDLE_VALUE;
}

class OwnedHandle {
public:
	OwnedHandle() = default;
	explicit OwnedHandle(HANDLE p_handle) :
			handle(p_handle) {}
	OwnedHandle(OwnedHandle &&p_other) noexcept :
			handle(std::exchange(p_other.handle, nullptr)) {}
	OwnedHandle &operator=(OwnedHandle &&p_other) noexcept {
		std::swap(handle, p_other.handle);
		return *this;
	}
	OwnedHandle(const OwnedHandle &) = delete;
	OwnedHandle &operator=(const OwnedHandle &) = delete;
	~OwnedHandle() { close(); }

	bool valid() const { return is_valid_handle(handle); }
	HANDLE get() const { return handle; }
	void close() {
		if (valid()) {
			CloseHandle(handle);
		}
		handle = nullptr;
	}

private:
	HANDLE handle = nullptr;
};

} // namespace mirn
