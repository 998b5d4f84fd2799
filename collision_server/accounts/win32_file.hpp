#pragma once

// The handful of Windows file calls the lease and the journal make, each with the exact
// arguments they need. This is the only place that includes <windows.h> for them.

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::accounts::win32 {

// A Windows file handle; nullptr when there is none.
using FileHandle = void *;

// Windows error codes the callers tell apart.
inline constexpr uint32_t k_error_file_not_found = 2;
inline constexpr uint32_t k_error_sharing_violation = 32;
inline constexpr uint32_t k_error_file_exists = 80;
inline constexpr uint32_t k_error_already_exists = 183;

// The outcome of an open: the handle, or nullptr with the code GetLastError gave.
struct OpenResult {
	FileHandle handle = nullptr;
	uint32_t error = 0;
};

// Opens a lock file for reading and writing, sharing only reading, creating it when missing
// and leaving it unchanged when present.
OpenResult open_lock_file(const std::u16string &p_name);

// Opens the journal for reading and writing, sharing only reading, written through to the disk;
// a link is opened itself, not its target. p_create makes a new file and fails on an existing one.
OpenResult open_journal_file(const std::u16string &p_name, bool p_create);

// True when the handle's file is an ordinary file: its attributes can be read and it is neither
// a directory nor a reparse point.
bool is_ordinary_file(FileHandle p_file);

std::optional<uint64_t> file_size(FileHandle p_file);
bool seek_to_start(FileHandle p_file);
bool seek_to_end(FileHandle p_file);

// One ReadFile call; true only when it read all p_length bytes.
bool read_exactly(FileHandle p_file, uint8_t *p_buffer, uint32_t p_length);

// One WriteFile call; true only when it wrote all p_length bytes.
bool write_exactly(FileHandle p_file, const uint8_t *p_bytes, uint32_t p_length);

bool flush(FileHandle p_file);

// Cuts the file back to p_size bytes and flushes it.
bool truncate_to(FileHandle p_file, uint64_t p_size);

void close_file(FileHandle p_file);

// The calls above that read, write or measure an open file, as one table, so that a test can put
// calls of its own in place (to fail or count them) and put the previous ones back.
struct FileCalls {
	std::optional<uint64_t> (*file_size)(FileHandle p_file);
	bool (*seek_to_start)(FileHandle p_file);
	bool (*seek_to_end)(FileHandle p_file);
	bool (*read_exactly)(FileHandle p_file, uint8_t *p_buffer, uint32_t p_length);
	bool (*write_exactly)(FileHandle p_file, const uint8_t *p_bytes, uint32_t p_length);
	bool (*flush)(FileHandle p_file);
	bool (*truncate_to)(FileHandle p_file, uint64_t p_size);
};

// The Windows calls themselves.
const FileCalls &windows_file_calls();

// The calls in use; the Windows calls unless a test changed them.
FileCalls &file_calls();

} // namespace ostrel::accounts::win32
