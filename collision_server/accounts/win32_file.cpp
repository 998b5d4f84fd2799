/*
 * Wraps the Windows file calls in plain results. Opening, closing and the attribute check go
 * straight to Windows, while measuring, seeking, reading, writing, flushing and truncating go
 * through the table calls_in_use, which file_calls hands out for changing. Reads and writes start
 * at the handle's current file pointer, so a caller has to seek first.
 */
#include "accounts/win32_file.hpp"

#include <windows.h>

namespace ostrel::accounts::win32 {

namespace {

// Leaving out FILE_SHARE_WRITE is what shuts out other writers: a second open through this
// function asks for write access and fails with a sharing violation while the first handle lives.
OpenResult open_file(const std::u16string &p_name, DWORD p_disposition, DWORD p_flags) {
	const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(p_name.c_str()), GENERIC_READ | GENERIC_WRITE,
			FILE_SHARE_READ, nullptr, p_disposition, p_flags, nullptr);
	// CreateFileW signals failure with INVALID_HANDLE_VALUE, which is not null, so it is
	// translated here to let callers test for nullptr alone.
	if (file == INVALID_HANDLE_VALUE) {
		return { nullptr, uint32_t(GetLastError()) };
	}
	return { file, 0 };
}

bool move_file_pointer(FileHandle p_file, int64_t p_distance, DWORD p_origin) {
	LARGE_INTEGER distance;
	distance.QuadPart = p_distance;
	return SetFilePointerEx(p_file, distance, nullptr, p_origin) != FALSE;
}

} // namespace

OpenResult open_lock_file(const std::u16string &p_name) {
	return open_file(p_name, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
}

OpenResult open_journal_file(const std::u16string &p_name, bool p_create) {
	// Since a link is opened itself, is_ordinary_file sees the link's own reparse attribute and
	// can refuse it.
	return open_file(p_name, p_create ? CREATE_NEW : OPEN_EXISTING,
			FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL);
}

bool is_ordinary_file(FileHandle p_file) {
	BY_HANDLE_FILE_INFORMATION information;
	if (!GetFileInformationByHandle(p_file, &information)) {
		return false;
	}
	return (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

namespace {

std::optional<uint64_t> windows_file_size(FileHandle p_file) {
	LARGE_INTEGER size;
	if (!GetFileSizeEx(p_file, &size)) {
		return std::nullopt;
	}
	return uint64_t(size.QuadPart);
}

bool windows_seek_to_start(FileHandle p_file) {
	return move_file_pointer(p_file, 0, FILE_BEGIN);
}

bool windows_seek_to_end(FileHandle p_file) {
	return move_file_pointer(p_file, 0, FILE_END);
}

bool windows_read_exactly(FileHandle p_file, uint8_t *p_buffer, uint32_t p_length) {
	DWORD read = 0;
	// ReadFile also succeeds when it meets the end of the file early: asking for 100 bytes where
	// 60 remain sets read to 60 and gives false.
	return ReadFile(p_file, p_buffer, p_length, &read, nullptr) && read == p_length;
}

bool windows_write_exactly(FileHandle p_file, const uint8_t *p_bytes, uint32_t p_length) {
	DWORD written = 0;
	return WriteFile(p_file, p_bytes, p_length, &written, nullptr) && written == p_length;
}

bool windows_flush(FileHandle p_file) {
	return FlushFileBuffers(p_file) != FALSE;
}

bool windows_truncate_to(FileHandle p_file, uint64_t p_size) {
	// SetEndOfFile cuts at the current file pointer, so a failed seek must stop the chain before
	// the cut, or the file would end at the wrong place.
	return move_file_pointer(p_file, int64_t(p_size), FILE_BEGIN) && SetEndOfFile(p_file) && FlushFileBuffers(p_file);
}

constexpr FileCalls k_windows_file_calls = {
	windows_file_size,
	windows_seek_to_start,
	windows_seek_to_end,
	windows_read_exactly,
	windows_write_exactly,
	windows_flush,
	windows_truncate_to,
};

// A separate copy, so that changes made through file_calls leave the constant Windows table
// intact.
FileCalls calls_in_use = k_windows_file_calls;

} // namespace

const FileCalls &windows_file_calls() {
	return k_windows_file_calls;
}

FileCalls &file_calls() {
	return calls_in_use;
}

std::optional<uint64_t> file_size(FileHandle p_file) {
	return calls_in_use.file_size(p_file);
}

bool seek_to_start(FileHandle p_file) {
	return calls_in_use.seek_to_start(p_file);
}

bool seek_to_end(FileHandle p_file) {
	return calls_in_use.seek_to_end(p_file);
}

bool read_exactly(FileHandle p_file, uint8_t *p_buffer, uint32_t p_length) {
	return calls_in_use.read_exactly(p_file, p_buffer, p_length);
}

bool write_exactly(FileHandle p_file, const uint8_t *p_bytes, uint32_t p_length) {
	return calls_in_use.write_exactly(p_file, p_bytes, p_length);
}

bool flush(FileHandle p_file) {
	return calls_in_use.flush(p_file);
}

bool truncate_to(FileHandle p_file, uint64_t p_size) {
	return calls_in_use.truncate_to(p_file, p_size);
}

void close_file(FileHandle p_file) {
	CloseHandle(p_file);
}

} // namespace ostrel::accounts::win32
