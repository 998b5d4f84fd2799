#include "support/other_openers.hpp"

#include <windows.h>

namespace ostrel::accounts::testing {

namespace {

// Opens and closes the file at once; answers 0 or the open's error code.
uint32_t open_error(const std::filesystem::path &p_file, DWORD p_access) {
	const HANDLE file = CreateFileW(p_file.c_str(), p_access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
			FILE_ATTRIBUTE_NORMAL, nullptr);
	if (file == INVALID_HANDLE_VALUE) {
		return GetLastError();
	}
	CloseHandle(file);
	return 0;
}

} // namespace

OtherOpeners try_other_openers(const std::filesystem::path &p_file) {
	return { open_error(p_file, GENERIC_READ) == 0, open_error(p_file, GENERIC_WRITE) };
}

} // namespace ostrel::accounts::testing
