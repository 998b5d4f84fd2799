#pragma once

// A kernel handle closed when its owner goes away.

#include <windows.h>

#include <utility>

namespace mirn {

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

	bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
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
