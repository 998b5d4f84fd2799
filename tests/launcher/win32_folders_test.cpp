// The launcher's file-system calls on real folders.

#include "win32_folders.hpp"
#include "launcher_driver.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Under Wine; its FileDispositionInfoEx is not implemented (the call fails with
// ERROR_INVALID_PARAMETER), where Windows 10 1809 and later delete the file.
bool running_under_wine() {
	// Wine's ntdll exports this function and that of Windows does not. The module is already
	// loaded in every process, so the handle needs no release.
	return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Gives a test its own new folder and deletes it with its contents at the end of the scope, also
// when an ASSERT or a skip leaves the test early.
class ScratchFolder {
public:
	ScratchFolder() {
		root = launcher_test::make_fresh_folder(launcher_test::current_folder(), L"scratch-");
	}
	~ScratchFolder() {
		std::error_code ignored;
		for (const auto &entry : std::filesystem::recursive_directory_iterator(root, ignored)) {
			// Clears the read-only attribute first, since it can make a deletion fail; the
			// write-check test under Wine leaves such a file behind.
			SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
		}
		std::filesystem::remove_all(root, ignored);
	}
	// An empty relative path gives the folder with a trailing backslash.
	std::wstring path(const std::wstring &p_relative) const { return root + L"\\" + p_relative; }
	void make_file(const std::wstring &p_relative) const {
		// The handle is opened without sharing, so it is closed at once; while open it would block
		// later opens and deletions.
		CloseHandle(CreateFileW(path(p_relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
	}

private:
	std::wstring root;
};

TEST(launcher_win32_folders, path_buffer_grows_until_the_path_fits) {
	// The path has 3 + 1500 + 15 = 1518 characters, too long for buffers of 512 and 1024 but not
	// for 2048, hence three calls.
	const std::wstring path = L"C:\\" + std::wstring(1500, L'x') + L"\\MirnOstrel.exe";
	std::vector<DWORD> sizes;
	const mirn::StepResult<std::wstring> read = mirn::read_growing_path([&](wchar_t *p_buffer, DWORD p_size) {
		sizes.push_back(p_size);
		// As GetModuleFileNameW: a cut path fills the buffer, ends in a NUL and answers the size.
		const DWORD length = static_cast<DWORD>(std::min<std::size_t>(path.size(), p_size - 1));
		std::copy_n(path.begin(), length, p_buffer);
		p_buffer[length] = L'\0';
		if (length < path.size()) {
			SetLastError(ERROR_INSUFFICIENT_BUFFER);
			// Answering the full buffer size marks a cut path. The first call copies 511
			// characters and a NUL and returns 512.
			return p_size;
		}
		return length;
	});
	ASSERT_FALSE(read.failed());
	EXPECT_EQ(read.value(), path);
	EXPECT_EQ(sizes, (std::vector<DWORD>{ 512, 1024, 2048 }));
}

TEST(launcher_win32_folders, path_reading_failure) {
	const mirn::StepResult<std::wstring> failed = mirn::read_growing_path([](wchar_t *, DWORD) {
		// A length of 0 is ambiguous by itself; the last error decides between a failure and an
		// empty path.
		SetLastError(ERROR_ACCESS_DENIED);
		return DWORD{ 0 };
	});
	ASSERT_TRUE(failed.failed() && failed.failure().is_os_error());
	EXPECT_EQ(failed.failure().code(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
	// Nothing written and no error: an empty path, which has no parent.
	const mirn::StepResult<std::wstring> empty = mirn::read_growing_path([](wchar_t *, DWORD) { return DWORD{ 0 }; });
	// The denial set by the first reader may still be the thread's last error here, so this also
	// shows that an old error is not taken for one from this call.
	ASSERT_FALSE(empty.failed());
	EXPECT_EQ(empty.value(), L"");
}

TEST(launcher_win32_folders, root_is_the_executables_folder) {
	const mirn::StepResult<mirn::LauncherLocation> location = mirn::locate_root();
	ASSERT_FALSE(location.failed());
	wchar_t executable[MAX_PATH];
	// Asks Windows for the test program's own path as the reference; the fixed buffer assumes that
	// it is shorter than MAX_PATH.
	const DWORD length = GetModuleFileNameW(nullptr, executable, MAX_PATH);
	EXPECT_EQ(location.value().executable, std::wstring(executable, length));
	// Holds only while the test program is called launcher_win32_test.exe, and shows that the root
	// has no trailing backslash.
	EXPECT_EQ(location.value().root + L"\\launcher_win32_test.exe", location.value().executable);
}

TEST(launcher_win32_folders, creates_missing_parents_outermost_first) {
	const ScratchFolder scratch;
	// The returned failure is optional: no value means that the folder is there.
	EXPECT_FALSE(mirn::create_folder_tree(scratch.path(L"a\\b\\c\\Data")).has_value());
	EXPECT_TRUE(launcher_test::is_folder(scratch.path(L"a\\b\\c\\Data")));
	// An existing folder is accepted.
	EXPECT_FALSE(mirn::create_folder_tree(scratch.path(L"a\\b")).has_value());
}

TEST(launcher_win32_folders, file_in_the_way_fails_with_already_exists) {
	const ScratchFolder scratch;
	scratch.make_file(L"Data");
	// CreateDirectoryW gives the same error for an existing file as for an existing folder, so the
	// error code alone cannot tell this case from the accepted one above.
	const mirn::StepFailure failure = mirn::create_folder_tree(scratch.path(L"Data"));
	ASSERT_TRUE(failure.has_value() && failure->is_os_error());
	EXPECT_EQ(failure->code(), static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));
}

TEST(launcher_win32_folders, file_as_a_parent_fails) {
	const ScratchFolder scratch;
	scratch.make_file(L"Data");
	const mirn::StepFailure failure = mirn::create_folder_tree(scratch.path(L"Data\\logs"));
	ASSERT_TRUE(failure.has_value() && failure->is_os_error());
	// The path is not found; making the missing parent then meets the file.
	EXPECT_EQ(failure->code(), static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));
	// The file that blocked the way has not been replaced by a folder.
	EXPECT_FALSE(launcher_test::is_folder(scratch.path(L"Data")));
}

TEST(launcher_win32_folders, engine_presence) {
	const ScratchFolder scratch;
	scratch.make_file(L"engine.exe");
	// A folder with an .exe name shows that existing is not enough: the path has to be a file.
	CreateDirectoryW(scratch.path(L"folder.exe").c_str(), nullptr);
	EXPECT_TRUE(mirn::is_present_file(scratch.path(L"engine.exe")));
	EXPECT_FALSE(mirn::is_present_file(scratch.path(L"missing.exe")));
	EXPECT_FALSE(mirn::is_present_file(scratch.path(L"folder.exe")));
	EXPECT_FALSE(mirn::is_present_file(scratch.path(L"missing\\engine.exe")));
}

TEST(launcher_win32_folders, engine_presence_follows_links) {
	const ScratchFolder scratch;
	scratch.make_file(L"engine.exe");
	// Creating symbolic links needs a privilege or developer mode, so a refusal skips the test
	// instead of failing it.
	if (!CreateSymbolicLinkW(scratch.path(L"link.exe").c_str(), scratch.path(L"engine.exe").c_str(), 0) ||
			!CreateSymbolicLinkW(scratch.path(L"dangling.exe").c_str(), scratch.path(L"gone.exe").c_str(), 0)) {
		GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
	}
	EXPECT_FALSE(mirn::is_present_file(scratch.path(L"dangling.exe")));
	// Opened without FILE_FLAG_OPEN_REPARSE_POINT, so where links are followed the handle is the
	// target's and its attributes lack the reparse bit. Access 0 is enough to read attributes.
	const HANDLE link = CreateFileW(scratch.path(L"link.exe").c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	FILE_ATTRIBUTE_TAG_INFO info{};
	const bool followed = link != INVALID_HANDLE_VALUE &&
			GetFileInformationByHandleEx(link, FileAttributeTagInfo, &info, sizeof(info)) &&
			(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
	CloseHandle(link);
	if (!followed) {
		// Then the link counts as one that was not followed, like a dangling one.
		EXPECT_FALSE(mirn::is_present_file(scratch.path(L"link.exe")));
		GTEST_SKIP() << "symbolic links are not followed here";
	}
	EXPECT_TRUE(mirn::is_present_file(scratch.path(L"link.exe")));
}

// Walks one probe through its life on a real disk: created empty, refused a second time, deleted,
// then missing. The answers are plain Win32 codes, with ERROR_SUCCESS for success, and the write
// check chooses its next step by them.
TEST(launcher_win32_folders, probe_files) {
	const ScratchFolder scratch;
	mirn::Win32ProbeFiles files;
	const std::wstring probe = scratch.path(L".ostrel-1-0.write-check");
	ASSERT_EQ(files.create_new(probe), static_cast<std::uint32_t>(ERROR_SUCCESS));
	EXPECT_EQ(std::filesystem::file_size(probe), 0u);
	// An existing file is refused instead of opened or emptied, so a file that already has the
	// probe's name keeps its content.
	EXPECT_EQ(files.create_new(probe), static_cast<std::uint32_t>(ERROR_FILE_EXISTS));
	EXPECT_EQ(files.remove(probe), static_cast<std::uint32_t>(ERROR_SUCCESS));
	EXPECT_FALSE(launcher_test::exists(probe));
	EXPECT_EQ(files.remove(probe), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
	EXPECT_EQ(files.create_new(scratch.path(L"missing\\probe")), static_cast<std::uint32_t>(ERROR_PATH_NOT_FOUND));
}

// The real probe files, except that each probe turns read-only once made, so that the plain
// delete is refused with access denied and the disposition fallback runs on a real file.
class ReadOnlyProbes final : public mirn::ProbeFiles {
public:
	mirn::Win32ProbeFiles real;
	std::wstring last_probe;
	// Keeps the plain delete's answer so that the test can prove the refusal took place.
	std::uint32_t remove_answer = 0;

	std::uint32_t create_new(const std::wstring &p_path) override {
		const std::uint32_t error = real.create_new(p_path);
		if (error == ERROR_SUCCESS) {
			last_probe = p_path;
			// Set only after the real create has succeeded, so the file exists and the later plain
			// delete meets the attribute.
			SetFileAttributesW(p_path.c_str(), FILE_ATTRIBUTE_READONLY);
		}
		return error;
	}
	std::uint32_t remove(const std::wstring &p_path) override { return remove_answer = real.remove(p_path); }
	bool remove_refused(const std::wstring &p_path) override { return real.remove_refused(p_path); }
};

TEST(launcher_win32_folders, refused_deletion_uses_the_disposition_fallback) {
	const ScratchFolder scratch;
	ReadOnlyProbes probes;
	const mirn::StepFailure failure = mirn::run_write_check(scratch.path(L""), 77, probes);
	// Checked before the outcome: if the plain delete had worked, the fallback would not have run
	// and the rest would prove nothing about it.
	ASSERT_EQ(probes.remove_answer, static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
	if (running_under_wine()) {
		// The fallback is refused: the check fails with access denied and the probe is still there.
		ASSERT_TRUE(failure.has_value() && failure->is_os_error());
		EXPECT_EQ(failure->code(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
		// The probe is still read-only here; the scratch folder's destructor resets the attribute
		// before it deletes.
		EXPECT_TRUE(launcher_test::exists(probes.last_probe));
	} else {
		EXPECT_FALSE(failure.has_value());
		EXPECT_FALSE(launcher_test::exists(probes.last_probe));
	}
}

TEST(launcher_win32_folders, fallback_needs_an_existing_file) {
	const ScratchFolder scratch;
	mirn::Win32ProbeFiles files;
	// A missing file is reported as false, not as a successful removal.
	EXPECT_FALSE(files.remove_refused(scratch.path(L"missing.write-check")));
}

} // namespace
