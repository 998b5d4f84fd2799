#pragma once

// The Windows side of the launcher's end-to-end tests: a package folder of its own, the launcher
// started as a child, its 32-bit exit code, its report box (where a display shows one) and what
// the stand-in engine recorded.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launcher_test {

// The MirnOstrel.exe that the build made, or the one MIRN_TEST_LAUNCHER_UNDER_TEST names (a Unix path).
std::wstring built_launcher();

// A fresh package folder under the tests' working folder, its name holding a space and a letter
// beyond ASCII: MirnOstrel.exe, and bin\MirnOstrelEngine.exe (the stand-in engine) unless told
// otherwise.
class PackageFolder {
public:
	explicit PackageFolder(bool p_with_engine = true);
	~PackageFolder();
	PackageFolder(const PackageFolder &) = delete;
	PackageFolder &operator=(const PackageFolder &) = delete;

	const std::wstring &root() const { return root_path; }
	std::wstring path(const std::wstring &p_relative) const { return root_path + L"\\" + p_relative; }
	std::wstring launcher() const { return path(L"MirnOstrel.exe"); }

private:
	std::wstring root_path;
};

struct LaunchOptions {
	std::wstring arguments; // appended to the quoted launcher path, so it starts with a space
	std::optional<std::wstring> environment_block; // the driver's own environment when empty
	HANDLE standard_output = nullptr; // given to the launcher with STARTF_USESTDHANDLES
	bool without_standard_handles = false; // the launcher gets none at all (null input, output and error)
	std::vector<std::wstring> files_made_while_suspended; // created before the launcher runs, "{pid}" replaced
	bool take_report_box = true; // false leaves a report box to whoever sits at the display
};

struct ReportBox {
	std::wstring caption;
	std::wstring text;
	std::vector<std::wstring> buttons;
	bool icon_shown = false; // which icon a box of another process shows cannot be read back
};

struct LaunchResult {
	DWORD exit_code = 0;
	std::optional<ReportBox> box; // seen only where a display can show it; closed with OK
};

// Starts the launcher and waits (at most a minute) for it to end; on the desktop named by
// MIRN_TEST_DESKTOP when that is set.
LaunchResult run_launcher(const PackageFolder &p_package, const LaunchOptions &p_options = {});

// Whether the tests must see the report box (set by the run under Xvfb).
bool report_box_required();

struct EngineRecord {
	std::wstring command_line;
	std::vector<std::wstring> arguments; // as Windows itself splits the command line
	std::wstring working_folder;
	std::vector<std::wstring> environment; // NAME=VALUE entries
};

std::optional<EngineRecord> read_engine_record(const PackageFolder &p_package);

// The values of the variables named p_name in any letter case.
std::vector<std::wstring> variable_values(const EngineRecord &p_record, const std::wstring &p_name);

// The driver's own environment entries.
std::vector<std::wstring> own_environment();

// A new folder in p_parent named p_prefix and a unique tail: process ids come back, and a folder
// that a stopped run left behind is never reused.
std::wstring make_fresh_folder(const std::wstring &p_parent, const std::wstring &p_prefix);

// The tests' working folder.
std::wstring current_folder();

bool is_folder(const std::wstring &p_path);
bool exists(const std::wstring &p_path);
std::vector<std::wstring> folder_entries(const std::wstring &p_path);

// The system's message for p_code with its trailing line break cut off, in UTF-8.
std::string system_message_without_line_break(DWORD p_code);

std::string to_utf8(const std::wstring &p_text);

} // namespace launcher_test
