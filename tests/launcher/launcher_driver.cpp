/*
 * Builds a throwaway package folder, starts the launcher in it as a suspended child and gathers
 * what can be seen from outside: exit code, report box and the files that the engine wrote.
 * run_launcher plants the requested files before resuming the child, then alternates between short
 * waits and looking for a dialog of that process, which it reads and closes so that the launcher
 * can end. read_engine_record then turns the two recorded files into lists of strings, so it has
 * to be called after the run and before the PackageFolder is destroyed, as its destructor deletes
 * them. The desktop is chosen once per process and shared by all launches.
 */
#include "launcher_driver.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace launcher_test {

namespace {

// The build passes Unix paths; Wine shows the Unix root as drive Z:.
std::wstring windows_path(const char *p_unix_path) {
	std::wstring path = L"Z:";
	for (const char *c = p_unix_path; *c != '\0'; ++c) {
		// Each byte becomes one wide character, so the path must be plain ASCII: a UTF-8 letter of
		// two bytes would turn into two characters. The cast through unsigned char keeps bytes
		// above 127 from being sign-extended.
		path += *c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*c));
	}
	return path;
}

void replace_all(std::wstring &r_text, const std::wstring &p_from, const std::wstring &p_to) {
	// The search resumes behind the inserted text, so a p_to that contains p_from is not replaced
	// again. p_from must not be empty, since an empty one matches everywhere and the loop would
	// not end.
	for (std::size_t at = r_text.find(p_from); at != std::wstring::npos; at = r_text.find(p_from, at + p_to.size())) {
		r_text.replace(at, p_from.size(), p_to);
	}
}

std::wstring window_text(HWND p_window) {
	wchar_t text[4096] = {};
	DWORD_PTR length = 0;
	// WM_GETTEXT is sent because GetWindowTextW cannot read a control of another process. A hung
	// window costs at most about two seconds; length then stays 0 and the result is empty.
	SendMessageTimeoutW(p_window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
	return std::wstring(text, length);
}

std::wstring class_name(HWND p_window) {
	wchar_t name[256] = {};
	return std::wstring(name, GetClassNameW(p_window, name, 256));
}

// Passed through the LPARAM of EnumWindows: process_id goes in, found comes back and stays null
// when no window matches.
struct BoxSearch {
	DWORD process_id;
	HWND found;
};

BOOL CALLBACK find_box(HWND p_window, LPARAM p_search) {
	BoxSearch &search = *reinterpret_cast<BoxSearch *>(p_search);
	DWORD process_id = 0;
	GetWindowThreadProcessId(p_window, &process_id);
	// "#32770" is the system's window class for dialogs, message boxes included. Returning FALSE
	// ends the enumeration at the first match.
	if (process_id == search.process_id && class_name(p_window) == L"#32770") {
		search.found = p_window;
		return FALSE;
	}
	return TRUE;
}

BOOL CALLBACK collect_controls(HWND p_window, LPARAM p_box) {
	ReportBox &box = *reinterpret_cast<ReportBox *>(p_box);
	if (!IsWindowVisible(p_window)) {
		return TRUE;
	}
	const std::wstring kind = class_name(p_window);
	if (kind == L"Button") {
		// Static controls hold both the text and the icon, so the style bits pick out the icon
		// one. Once an icon is seen, later controls cannot reset the flag.
		box.buttons.push_back(window_text(p_window));
	} else if (kind == L"Static" && (GetWindowLongW(p_window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
		DWORD_PTR icon = 0;
		SendMessageTimeoutW(p_window, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
		box.icon_shown = box.icon_shown || icon != 0;
	}
	return TRUE;
}

// The desktop the launchers run on, as "WinSta0\<name>": the one named by MIRN_TEST_DESKTOP, made
// once, held for the driver's lifetime and taken by the driver's thread too, so that it sees the
// report boxes there; empty for the driver's own desktop. (A session's default desktop that was
// made without a display never shows a window, so a run on a display names a desktop of its own.)
const std::wstring &launcher_desktop() {
	static const std::wstring desktop = []() -> std::wstring {
		wchar_t name[128] = {};
		const DWORD length = GetEnvironmentVariableW(L"MIRN_TEST_DESKTOP", name, 128);
		// The call returns 0 for an unset variable and the needed size, at least 128 here, for a
		// name that does not fit. Both fall back to the driver's own desktop.
		if (length == 0 || length >= 128) {
			return {};
		}
		const HDESK made = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
		// EnumWindows lists the windows of the calling thread's desktop, so without this switch
		// the boxes would not be found.
		if (made == nullptr || !SetThreadDesktop(made)) {
			return {};
		}
		return L"WinSta0\\" + std::wstring(name, length);
	}();
	return desktop;
}

// Reads an open report box of the process and closes it with OK.
std::optional<ReportBox> take_report_box(DWORD p_process_id) {
	BoxSearch search{ p_process_id, nullptr };
	EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
	// A box that is not visible yet counts as absent; run_launcher asks again on its next round.
	if (search.found == nullptr || !IsWindowVisible(search.found)) {
		return std::nullopt;
	}
	ReportBox box;
	box.caption = window_text(search.found);
	box.text = window_text(GetDlgItem(search.found, 0xFFFF));
	EnumChildWindows(search.found, collect_controls, reinterpret_cast<LPARAM>(&box));
	// Comes last, since closing the box destroys the controls read above. Posting returns at once
	// instead of waiting for the other process to handle the message.
	PostMessageW(search.found, WM_COMMAND, IDOK, 0);
	return box;
}

bool display_available() {
	// With no buffer the call returns the size needed, including the NUL, so 0 means that the
	// variable is not set.
	return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) != 0;
}

std::optional<std::wstring> read_wide_file(const std::wstring &p_path) {
	const HANDLE file = CreateFileW(p_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
	if (file == INVALID_HANDLE_VALUE) {
		return std::nullopt;
	}
	LARGE_INTEGER size{};
	GetFileSizeEx(file, &size);
	// The size is in bytes and the string counts wide characters of two bytes: a file of 26 bytes
	// gives 13 characters.
	std::wstring data(static_cast<std::size_t>(size.QuadPart) / sizeof(wchar_t), L'\0');
	DWORD read = 0;
	ReadFile(file, data.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr);
	CloseHandle(file);
	return data;
}

// The NUL-terminated entries of p_data, up to its end or up to an empty entry when p_stop_at_empty.
std::vector<std::wstring> nul_terminated_entries(const std::wstring &p_data, bool p_stop_at_empty) {
	std::vector<std::wstring> entries;
	for (std::size_t at = 0; at < p_data.size();) {
		const std::size_t end = p_data.find(L'\0', at);
		// For "a\0\0b\0" the result is {"a"} when stopping at an empty entry and {"a", "", "b"}
		// otherwise. Text after the last NUL is dropped.
		if (end == std::wstring::npos || (end == at && p_stop_at_empty)) {
			break;
		}
		entries.push_back(p_data.substr(at, end - at));
		at = end + 1;
	}
	return entries;
}

} // namespace

std::wstring built_launcher() {
	const char *chosen = std::getenv("MIRN_TEST_LAUNCHER_UNDER_TEST");
	return windows_path(chosen != nullptr ? chosen : MIRN_TEST_LAUNCHER_EXE);
}

PackageFolder::PackageFolder(bool p_with_engine) {
	const std::wstring packages = current_folder() + L"\\packages";
	// The result is not checked because the folder usually exists from an earlier package. It must
	// exist by now, as make_fresh_folder retries until it can create its own folder inside.
	CreateDirectoryW(packages.c_str(), nullptr);
	root_path = make_fresh_folder(packages, L"Mirn Spielst\u00e4tte ");
	std::filesystem::copy_file(built_launcher(), launcher());
	if (p_with_engine) {
		std::filesystem::create_directories(path(L"bin"));
		std::filesystem::copy_file(windows_path(MIRN_TEST_ENGINE_EXE), path(L"bin\\MirnOstrelEngine.exe"));
	}
}

PackageFolder::~PackageFolder() {
	std::error_code ignored;
	// The error_code overload keeps a file that is still in use from throwing out of the
	// destructor.
	std::filesystem::remove_all(root_path, ignored);
}

LaunchResult run_launcher(const PackageFolder &p_package, const LaunchOptions &p_options) {
	std::wstring command_line = L"\"" + p_package.launcher() + L"\"" + p_options.arguments;
	// The launcher's standard handles go to NUL unless a test wants its output: Wine's desktop
	// process, started for the report box, inherits them and must not hold the test runner's pipes.
	SECURITY_ATTRIBUTES inheritable{ sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
	const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = nul;
	startup.hStdOutput = p_options.standard_output != nullptr ? p_options.standard_output : nul;
	startup.hStdError = nul;
	// STARTF_USESTDHANDLES stays set, so the child really gets null handles. This also overrides a
	// standard_output given in the options.
	if (p_options.without_standard_handles) {
		startup.hStdInput = startup.hStdOutput = startup.hStdError = nullptr;
	}
	// A copy, because lpDesktop needs a writable string; it has to live until CreateProcessW
	// returns.
	std::wstring desktop = launcher_desktop();
	if (!desktop.empty()) {
		startup.lpDesktop = desktop.data();
	}
	PROCESS_INFORMATION started{};
	// A null pointer hands down the driver's current environment, which is how variables set by a
	// test reach the launcher.
	void *environment = p_options.environment_block ? const_cast<wchar_t *>(p_options.environment_block->c_str()) : nullptr;
	// Started from the tests' folder, so the launcher must find its root from its own path.
	const BOOL created = CreateProcessW(p_package.launcher().c_str(), command_line.data(), nullptr, nullptr, TRUE,
			CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, environment, nullptr, &startup, &started);
	// The child holds its own inherited copy by now, so the driver's handle can go whether or not
	// the start succeeded.
	CloseHandle(nul);
	if (!created) {
		return LaunchResult{ 0xFFFFFFFF, std::nullopt };
	}
	// While the child is suspended its process id is known but none of its code has run, so files
	// named after the id are in place before it looks. The name is taken by value because the
	// placeholder is replaced in it.
	for (std::wstring name : p_options.files_made_while_suspended) {
		replace_all(name, L"{pid}", std::to_wstring(started.dwProcessId));
		const HANDLE file = CreateFileW(p_package.path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
		CloseHandle(file);
	}
	ResumeThread(started.hThread);

	LaunchResult result;
	const ULONGLONG deadline = GetTickCount64() + 60000;
	// Wakes every 20 ms to look for the box. The launcher cannot end while its modal box is open,
	// so the box has to be closed from inside this loop. A child still running after 60 seconds is
	// ended with 0xDEAD, which fails the exit code checks of the tests.
	while (WaitForSingleObject(started.hProcess, 20) == WAIT_TIMEOUT) {
		// Window calls start Wine's desktop process, so they wait for a display.
		if (!result.box && p_options.take_report_box && display_available()) {
			result.box = take_report_box(started.dwProcessId);
		}
		if (GetTickCount64() > deadline) {
			TerminateProcess(started.hProcess, 0xDEAD);
			WaitForSingleObject(started.hProcess, 5000);
			break;
		}
	}
	GetExitCodeProcess(started.hProcess, &result.exit_code);
	CloseHandle(started.hThread);
	CloseHandle(started.hProcess);
	return result;
}

bool report_box_required() {
	return GetEnvironmentVariableW(L"MIRN_TEST_REQUIRE_REPORT_BOX", nullptr, 0) != 0;
}

std::optional<EngineRecord> read_engine_record(const PackageFolder &p_package) {
	const std::optional<std::wstring> data = read_wide_file(p_package.path(L"engine-record.bin"));
	const std::optional<std::wstring> arguments = read_wide_file(p_package.path(L"engine-arguments.bin"));
	if (!data || !arguments) {
		return std::nullopt;
	}
	const std::vector<std::wstring> parts = nul_terminated_entries(*data, true);
	// The first two entries are the command line and the working folder; the environment after
	// them may be empty.
	if (parts.size() < 2) {
		return std::nullopt;
	}
	EngineRecord record;
	record.command_line = parts[0];
	record.working_folder = parts[1];
	record.environment.assign(parts.begin() + 2, parts.end());
	// An empty argument is valid, so this list runs to the end of the data, while the one above
	// ends at its empty entry.
	record.arguments = nul_terminated_entries(*arguments, false);
	return record;
}

std::vector<std::wstring> variable_values(const EngineRecord &p_record, const std::wstring &p_name) {
	std::vector<std::wstring> values;
	for (const std::wstring &entry : p_record.environment) {
		// Searching from 1 skips the "=" that begins names such as "=C:"; in "=C:=C:\Games" the
		// separator is found at 3. The lengths are passed to the comparison, so the name need not
		// be cut out first.
		const std::size_t equals = entry.find(L'=', 1);
		if (equals != std::wstring::npos && CompareStringOrdinal(entry.c_str(), static_cast<int>(equals), p_name.c_str(),
													static_cast<int>(p_name.size()), TRUE) == CSTR_EQUAL) {
			values.push_back(entry.substr(equals + 1));
		}
	}
	return values;
}

std::vector<std::wstring> own_environment() {
	std::vector<std::wstring> entries;
	wchar_t *strings = GetEnvironmentStringsW();
	// Steps over the entry just stored and its NUL; the block ends where an entry starts with a
	// NUL.
	for (const wchar_t *entry = strings; *entry != L'\0'; entry += entries.back().size() + 1) {
		entries.emplace_back(entry);
	}
	FreeEnvironmentStringsW(strings);
	return entries;
}

std::wstring make_fresh_folder(const std::wstring &p_parent, const std::wstring &p_prefix) {
	for (int attempt = 0;; ++attempt) {
		const std::wstring folder = p_parent + L"\\" + p_prefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
				std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt);
		if (CreateDirectoryW(folder.c_str(), nullptr)) {
			return folder;
		}
	}
}

std::wstring current_folder() {
	// The first call returns the size with the NUL, the second the length without it, so the
	// resize cuts the spare character: "Z:\t" gives 5, then 4.
	std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
	folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
	return folder;
}

bool is_folder(const std::wstring &p_path) {
	const DWORD attributes = GetFileAttributesW(p_path.c_str());
	// INVALID_FILE_ATTRIBUTES has every bit set, so the folder bit alone would report a missing
	// path as a folder.
	return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool exists(const std::wstring &p_path) {
	return GetFileAttributesW(p_path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> folder_entries(const std::wstring &p_path) {
	std::vector<std::wstring> entries;
	for (const auto &entry : std::filesystem::directory_iterator(p_path)) {
		entries.push_back(entry.path().filename().wstring());
	}
	// The iterator promises no order. Sorting goes by character code, capitals first, so "Temp"
	// comes before "logs".
	std::sort(entries.begin(), entries.end());
	return entries;
}

std::string to_utf8(const std::wstring &p_text) {
	// The first call only measures. Because the length is passed explicitly, no closing NUL is
	// counted or written.
	std::string text(WideCharToMultiByte(CP_UTF8, 0, p_text.data(), static_cast<int>(p_text.size()), nullptr, 0, nullptr, nullptr), '\0');
	WideCharToMultiByte(CP_UTF8, 0, p_text.data(), static_cast<int>(p_text.size()), text.data(), static_cast<int>(text.size()), nullptr, nullptr);
	return text;
}

std::string system_message_without_line_break(DWORD p_code) {
	wchar_t buffer[2048];
	// Ignoring inserts leaves placeholders such as %1 in the message as text, since no arguments
	// are supplied for them. A code without a message gives length 0 and an empty string.
	DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, p_code, 0, buffer, 2048, nullptr);
	if (length >= 2 && buffer[length - 2] == L'\r' && buffer[length - 1] == L'\n') {
		length -= 2;
	}
	return to_utf8(std::wstring(buffer, length));
}

} // namespace launcher_test
