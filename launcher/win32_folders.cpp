/*
 * Finds the launcher's own folder, creates folders, tells files from folders and supplies the
 * Win32 calls behind the write check's probe files. locate_root gets the executable's path through
 * read_growing_path and cuts it down to the parent folder. create_folder_tree and is_present_file
 * both judge an existing name by object_kind. Opened handles go straight into an OwnedHandle,
 * which closes them on each return path.
 */
#include "win32_folders.hpp"

#include "folder_layout.hpp"
#include "win32_handle.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace mirn {

namespace {

// mingw-w64 declares FileDispositionInfoEx only under a guard that no _WIN32_WINNT value meets.
constexpr FILE_INFO_BY_HANDLE_CLASS file_disposition_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct FileDispositionInfoEx {
	DWORD flags;
};
constexpr DWORD disposition_delete = 0x01;
constexpr DWORD disposition_posix_semantics = 0x02;
constexpr DWORD disposition_ignore_readonly_attribute = 0x10;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD longest_module_path = 0xFFFFFFFF;

enum class ObjectKind {
	absent, // missing or unreadable
	file,
	folder,
	unfollowed_link,
};

// Access 0 is enough to query attributes, so the open does not ask for the right to read content.
ObjectKind object_kind(const std::wstring &p_path) {
	// Backup semantics open folders too; without FILE_FLAG_OPEN_REPARSE_POINT links are followed.
	const OwnedHandle object(CreateFileW(p_path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
	if (!object.valid()) {
		return ObjectKind::absent;
	}
	FILE_ATTRIBUTE_TAG_INFO info{};
	if (!GetFileInformationByHandleEx(object.get(), FileAttributeTagInfo, &info, sizeof(info))) {
		return ObjectKind::absent;
	}
	// Links were followed at the open, so a name-surrogate tag still seen here belongs to a link
	// that was not resolved. Other reparse points are sorted by their directory attribute like
	// ordinary objects.
	if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(info.ReparseTag)) {
		return ObjectKind::unfollowed_link;
	}
	return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ObjectKind::folder : ObjectKind::file;
}

} // namespace

StepResult<std::wstring> read_growing_path(const PathWriter &p_write) {
	std::vector<wchar_t> buffer(512);
	for (;;) {
		// A successful call may leave the last error as it was, so it is cleared first. Length 0
		// then fails only with a fresh error code and otherwise gives an empty path.
		SetLastError(ERROR_SUCCESS);
		const DWORD length = p_write(buffer.data(), static_cast<DWORD>(buffer.size()));
		const DWORD error = GetLastError();
		if (length == 0 && error != ERROR_SUCCESS) {
			return StartFailure::os_error(error);
		}
		// A length equal to the buffer size means a cut path: 511 fits the first buffer, 512 leads
		// to another round with 1024 units.
		if (length < buffer.size()) {
			return std::wstring(buffer.data(), length);
		}
		if (buffer.size() == longest_module_path) {
			return StartFailure::os_error(error);
		}
		// The path was cut: try again with twice the room.
		buffer.resize(std::min<std::size_t>(2 * buffer.size(), longest_module_path));
	}
}

StepResult<LauncherLocation> locate_root() {
	StepResult<std::wstring> executable = read_growing_path([](wchar_t *p_buffer, DWORD p_size) {
		return GetModuleFileNameW(nullptr, p_buffer, p_size);
	});
	if (executable.failed()) {
		return executable.failure();
	}
	std::optional<std::wstring> root = parent_folder(executable.value());
	if (!root) {
		return StartFailure::fixed_text(text_cannot_locate_launcher_folder);
	}
	return LauncherLocation{ std::move(executable.value()), std::move(*root) };
}

StepFailure create_folder_tree(const std::wstring &p_path) {
	if (CreateDirectoryW(p_path.c_str(), nullptr)) {
		return std::nullopt;
	}
	// Saved at once, because the calls inside object_kind can replace the last error before it is
	// reported.
	DWORD error = GetLastError();
	if (error == ERROR_PATH_NOT_FOUND) {
		if (const std::optional<std::wstring> parent = parent_folder(p_path)) {
			// With only C:\a present, C:\a\b\c is not found at first, this call makes C:\a\b, and
			// the second attempt below makes C:\a\b\c.
			if (StepFailure failure = create_folder_tree(*parent)) {
				return failure;
			}
			if (CreateDirectoryW(p_path.c_str(), nullptr)) {
				return std::nullopt;
			}
			error = GetLastError();
		}
	}
	// The name exists (or another launcher made it meanwhile): only a folder will do.
	if (object_kind(p_path) == ObjectKind::folder) {
		return std::nullopt;
	}
	return StartFailure::os_error(error);
}

bool is_present_file(const std::wstring &p_path) {
	return object_kind(p_path) == ObjectKind::file;
}

std::uint32_t Win32ProbeFiles::create_new(const std::wstring &p_path) {
	// CREATE_NEW refuses a taken name in the same step as the creation, so an existing file is
	// neither opened nor emptied.
	const OwnedHandle probe(CreateFileW(p_path.c_str(), GENERIC_WRITE, share_all, nullptr, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
	return probe.valid() ? ERROR_SUCCESS : GetLastError();
}

std::uint32_t Win32ProbeFiles::remove(const std::wstring &p_path) {
	return DeleteFileW(p_path.c_str()) ? ERROR_SUCCESS : GetLastError();
}

bool Win32ProbeFiles::remove_refused(const std::wstring &p_path) {
	// POSIX semantics unlink the name at once; the read-only attribute is what usually refused it.
	const OwnedHandle probe(CreateFileW(p_path.c_str(), DELETE, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
	if (!probe.valid()) {
		return false;
	}
	FileDispositionInfoEx disposition{ disposition_delete | disposition_posix_semantics | disposition_ignore_readonly_attribute };
	return SetFileInformationByHandle(probe.get(), file_disposition_info_ex, &disposition, sizeof(disposition)) != FALSE;
}

} // namespace mirn
