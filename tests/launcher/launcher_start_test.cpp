// The launcher end to end: a package folder, the stand-in engine in bin, the launcher as a child.

#include "command_line.hpp"
#include "launcher_driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using launcher_test::LaunchOptions;
using launcher_test::LaunchResult;
using launcher_test::PackageFolder;

const std::string report_head = "Mirn Ostrel could not start.\n\n";
const std::string report_tail = "\n\nExtract the complete package to a writable folder outside Program Files.";

// A start failure: exit code 1 and, where a display shows it, one box with the report.
void expect_start_failure(const LaunchResult &p_result, const std::string &p_failure_text) {
	EXPECT_EQ(p_result.exit_code, 1u);
	// Without a display no box can be read, so only the exit code is checked, unless the run
	// declares that the box must be seen.
	if (!p_result.box) {
		EXPECT_FALSE(launcher_test::report_box_required()) << "no report box was shown";
		return;
	}
	EXPECT_EQ(p_result.box->caption, L"Mirn Ostrel");
	EXPECT_EQ(launcher_test::to_utf8(p_result.box->text), report_head + p_failure_text + report_tail);
	EXPECT_EQ(p_result.box->buttons, std::vector<std::wstring>{ L"OK" });
	EXPECT_TRUE(p_result.box->icon_shown);
}

void expect_no_box(const LaunchResult &p_result) {
	EXPECT_FALSE(p_result.box.has_value()) << launcher_test::to_utf8(p_result.box ? p_result.box->text : L"");
}

// Goes by the suffix alone, so it counts the launcher's own probes and those planted by a test
// alike.
std::vector<std::wstring> probes_in(const std::wstring &p_data) {
	std::vector<std::wstring> probes;
	for (const std::wstring &name : launcher_test::folder_entries(p_data)) {
		if (name.ends_with(L".write-check")) {
			probes.push_back(name);
		}
	}
	return probes;
}

class ExitCode : public testing::TestWithParam<DWORD> {};

TEST_P(ExitCode, engine_exit_code_is_passed_on_unchanged) {
	const PackageFolder package;
	// Set in the driver's own environment, which the launcher inherits here and hands on to the
	// engine. It is cleared straight after the run, before any check, so that later tests in this
	// process do not see it.
	SetEnvironmentVariableW(L"MIRN_TEST_ENGINE_EXIT_CODE", std::to_wstring(GetParam()).c_str());
	const LaunchResult result = launcher_test::run_launcher(package);
	SetEnvironmentVariableW(L"MIRN_TEST_ENGINE_EXIT_CODE", nullptr);
	EXPECT_EQ(result.exit_code, GetParam());
	expect_no_box(result);
	// run_launcher also returns 0xFFFFFFFF when no process could be started; the record proves
	// that the engine ran and that the code is its own.
	EXPECT_TRUE(launcher_test::read_engine_record(package).has_value());
}

// 256 and 300 would become 0 and 44 if the code were cut to one byte. The last two have the top
// bit set and would show a mix-up with signed numbers.
INSTANTIATE_TEST_SUITE_P(launcher_start, ExitCode, testing::Values(0u, 7u, 255u, 256u, 300u, 0xC0000005u, 0xFFFFFFFFu));

TEST(launcher_start, lays_out_the_folder_and_leaves_no_probe) {
	const PackageFolder package;
	const LaunchResult result = launcher_test::run_launcher(package);
	EXPECT_EQ(result.exit_code, 0u);
	EXPECT_TRUE(launcher_test::is_folder(package.path(L"Data")));
	EXPECT_TRUE(launcher_test::is_folder(package.path(L"Data\\logs")));
	EXPECT_TRUE(launcher_test::is_folder(package.path(L"Data\\Temp")));
	// The launcher only names the cache folder in LOCALAPPDATA and does not create it.
	EXPECT_FALSE(launcher_test::exists(package.path(L"Data\\Cache")));
	// The exact list also proves that the write check left no file behind. The order is that of
	// folder_entries, capitals first.
	EXPECT_EQ(launcher_test::folder_entries(package.path(L"Data")), (std::vector<std::wstring>{ L"Temp", L"logs" }));
	EXPECT_TRUE(launcher_test::folder_entries(package.path(L"Data\\logs")).empty()) << "the log file is the engine's";
}

TEST(launcher_start, engine_gets_its_log_file_working_folder_and_portable_environment) {
	const PackageFolder package;
	// Stops here on failure, since the checks below need the record of a finished run.
	ASSERT_EQ(launcher_test::run_launcher(package).exit_code, 0u);
	const std::optional<launcher_test::EngineRecord> record = launcher_test::read_engine_record(package);
	ASSERT_TRUE(record.has_value());
	const std::wstring &root = package.root();
	// The root holds a space, so the log path is quoted; the engine path always is.
	EXPECT_EQ(record->command_line, L"\"" + root + L"\\bin\\MirnOstrelEngine.exe\" --log-file \"" + root + L"\\Data/logs/player.log\"");
	EXPECT_EQ(record->working_folder, root);
	using Values = std::vector<std::wstring>;
	// The whole list is compared, so a second entry for the same name in another letter case would
	// fail too.
	EXPECT_EQ(launcher_test::variable_values(*record, L"MIRN_PORTABLE_ROOT"), Values{ root });
	EXPECT_EQ(launcher_test::variable_values(*record, L"APPDATA"), Values{ root });
	EXPECT_EQ(launcher_test::variable_values(*record, L"LOCALAPPDATA"), Values{ root + L"\\Data\\Cache" });
	EXPECT_EQ(launcher_test::variable_values(*record, L"TEMP"), Values{ root + L"\\Data\\Temp" });
	EXPECT_EQ(launcher_test::variable_values(*record, L"TMP"), Values{ root + L"\\Data\\Temp" });
}

TEST(launcher_start, own_arguments_reach_the_engine_unchanged) {
	const PackageFolder package;
	LaunchOptions options;
	options.arguments = L" \"\" \"a b\" a\\\"b \u00e4\u20ac x\\\\ \"tab\there\"";
	ASSERT_EQ(launcher_test::run_launcher(package, options).exit_code, 0u);
	const std::optional<launcher_test::EngineRecord> record = launcher_test::read_engine_record(package);
	ASSERT_TRUE(record.has_value());
	const std::wstring engine = package.path(L"bin\\MirnOstrelEngine.exe");
	// The launcher puts the engine path and the log option first, and its own arguments follow in
	// their order.
	const std::vector<std::wstring> expected = { engine, L"--log-file", package.path(L"Data/logs/player.log"), L"", L"a b",
		L"a\"b", L"\u00e4\u20ac", L"x\\\\", L"tab\there" };
	EXPECT_EQ(record->arguments, expected) << "as Windows splits the engine's command line";
	// The project's splitter has to agree with the split that the engine recorded.
	EXPECT_EQ(mirn::split_command_line(record->command_line, L""), expected);
	// Checks the raw text as well: an argument quoted anew could split to the same value and still
	// differ from what was given.
	EXPECT_TRUE(record->command_line.ends_with(L" a\\\"b \u00e4\u20ac x\\\\ \"tab\there\"")) << "written as given";
}

TEST(launcher_start, variables_are_replaced_under_any_letter_case) {
	const PackageFolder package;
	// The driver's environment without its TEMP, TMP and APPDATA, plus lower-case ones.
	std::wstring block;
	for (const std::wstring &entry : launcher_test::own_environment()) {
		// Searching from 1 keeps entries like "=C:=C:\Games" whole. Only the copied name is put in
		// upper case for the comparison; the entry goes into the block as it was.
		std::wstring name = entry.substr(0, entry.find(L'=', 1));
		CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
		if (name != L"TEMP" && name != L"TMP" && name != L"APPDATA") {
			block += entry + L'\0';
		}
	}
	// The NULs are added as single characters, because one inside a plain literal would end it
	// there. The last one is the empty entry that closes the block.
	block += std::wstring(L"temp=C:\\elsewhere") + L'\0' + L"appdata=C:\\roaming" + L'\0' + L"MIRN_KEPT=kept" + L'\0' + L'\0';
	LaunchOptions options;
	options.environment_block = block;
	ASSERT_EQ(launcher_test::run_launcher(package, options).exit_code, 0u);
	const std::optional<launcher_test::EngineRecord> record = launcher_test::read_engine_record(package);
	ASSERT_TRUE(record.has_value());
	using Values = std::vector<std::wstring>;
	// Exactly one value is expected, so the launcher must replace the lower-case entry and not add
	// "TEMP" beside it.
	EXPECT_EQ(launcher_test::variable_values(*record, L"temp"), Values{ package.path(L"Data\\Temp") });
	EXPECT_EQ(launcher_test::variable_values(*record, L"appdata"), Values{ package.root() });
	EXPECT_EQ(launcher_test::variable_values(*record, L"MIRN_KEPT"), Values{ L"kept" });
}

TEST(launcher_start, engine_writes_to_the_launchers_standard_output) {
	const PackageFolder package;
	SECURITY_ATTRIBUTES inheritable{ sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
	HANDLE read_end = nullptr;
	HANDLE write_end = nullptr;
	// The pipe holds 65536 bytes. Nothing is read until the launcher has ended, so the output has
	// to fit or the engine would block while writing.
	ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 1 << 16));
	// Both ends were created inheritable; the child needs only the write end, so the read end is
	// taken back.
	SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
	LaunchOptions options;
	options.standard_output = write_end;
	const LaunchResult result = launcher_test::run_launcher(package, options);
	// Has to come before the read: while the driver holds a write end, reading an empty pipe would
	// wait forever. Once it is closed, missing output ends the read with 0 bytes and the
	// comparison below fails.
	CloseHandle(write_end);
	char text[64] = {};
	DWORD read = 0;
	ReadFile(read_end, text, sizeof(text) - 1, &read, nullptr);
	CloseHandle(read_end);
	EXPECT_EQ(result.exit_code, 0u);
	EXPECT_EQ(std::string(text, read), "engine output");
}

TEST(launcher_start, starts_the_engine_without_standard_handles_of_its_own) {
	const PackageFolder package;
	LaunchOptions options;
	options.without_standard_handles = true;
	EXPECT_EQ(launcher_test::run_launcher(package, options).exit_code, 0u);
	EXPECT_TRUE(launcher_test::read_engine_record(package).has_value());
}

TEST(launcher_start, taken_probe_names_are_skipped_and_left_alone) {
	const PackageFolder package;
	// The planted files go into Data, so it must exist before the launcher runs.
	CreateDirectoryW(package.path(L"Data").c_str(), nullptr);
	LaunchOptions options;
	std::vector<std::wstring> taken;
	// Takes the names 0 to 5, so the launcher has to move on to a later number.
	for (int attempt = 0; attempt < 6; ++attempt) {
		taken.push_back(L".ostrel-{pid}-" + std::to_wstring(attempt) + L".write-check");
		options.files_made_while_suspended.push_back(L"Data\\" + taken.back());
	}
	ASSERT_EQ(launcher_test::run_launcher(package, options).exit_code, 0u);
	// Seven would mean that the launcher left its own probe behind, fewer than six that it deleted
	// a file it did not make.
	EXPECT_EQ(probes_in(package.path(L"Data")).size(), 6u);
	EXPECT_TRUE(launcher_test::read_engine_record(package).has_value());
}

TEST(launcher_start_failure, missing_engine) {
	const PackageFolder package(false);
	const LaunchResult result = launcher_test::run_launcher(package);
	expect_start_failure(result, "The game executable is missing from bin. Extract the complete ZIP before starting.");
	// The presence check comes last: the folders are there.
	EXPECT_TRUE(launcher_test::is_folder(package.path(L"Data\\logs")));
	EXPECT_TRUE(launcher_test::is_folder(package.path(L"Data\\Temp")));
	// The write check ran before the engine was found missing, and it cleaned up after itself.
	EXPECT_TRUE(probes_in(package.path(L"Data")).empty());
}

TEST(launcher_start_failure, folder_named_like_the_engine) {
	const PackageFolder package(false);
	// A folder under the engine's name exists as a path, so a bare existence check would accept
	// it; the launcher must report the engine as missing.
	std::filesystem::create_directories(package.path(L"bin\\MirnOstrelEngine.exe"));
	expect_start_failure(launcher_test::run_launcher(package),
			"The game executable is missing from bin. Extract the complete ZIP before starting.");
}

TEST(launcher_start_failure, file_named_data) {
	const PackageFolder package;
	// A file in the place of the Data folder makes its creation fail. The handle is closed at
	// once, so the launcher meets just the file and not a sharing conflict.
	CloseHandle(CreateFileW(package.path(L"Data").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
	expect_start_failure(launcher_test::run_launcher(package),
			launcher_test::system_message_without_line_break(ERROR_ALREADY_EXISTS) + " (os error 183)");
	EXPECT_FALSE(launcher_test::read_engine_record(package).has_value());
}

TEST(launcher_start_failure, every_probe_name_taken) {
	const PackageFolder package;
	CreateDirectoryW(package.path(L"Data").c_str(), nullptr);
	LaunchOptions options;
	// Takes the numbers 0 to 127, after which the launcher must give up with an error of its own
	// instead of searching on.
	for (int attempt = 0; attempt < 128; ++attempt) {
		options.files_made_while_suspended.push_back(L"Data\\.ostrel-{pid}-" + std::to_wstring(attempt) + L".write-check");
	}
	expect_start_failure(launcher_test::run_launcher(package, options), "Cannot allocate a temporary write-check file.");
	// None of the planted files may be removed when the launcher gives up.
	EXPECT_EQ(probes_in(package.path(L"Data")).size(), 128u);
	EXPECT_FALSE(launcher_test::read_engine_record(package).has_value());
}

TEST(launcher_start_failure, damaged_engine_executable) {
	const PackageFolder package(false);
	std::filesystem::create_directories(package.path(L"bin"));
	const std::wstring engine = package.path(L"bin\\MirnOstrelEngine.exe");
	const HANDLE file = CreateFileW(engine.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
	DWORD written = 0;
	// Writes the 19 characters without a NUL: the first two bytes look like an executable, but no
	// valid header follows.
	WriteFile(file, "MZ but nothing else", 19, &written, nullptr);
	// The file was opened without sharing, so an open handle would make the start fail with a
	// sharing error instead of the one wanted here.
	CloseHandle(file);
	// What starting it answers here, found by trying it once.
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	PROCESS_INFORMATION started{};
	// CreateProcessW may write into the command line, so it needs a buffer of its own.
	std::wstring command_line = L"\"" + engine + L"\"";
	ASSERT_FALSE(CreateProcessW(engine.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
	// Read before any other call, which could overwrite the thread's last error.
	const DWORD error = GetLastError();

	// The expected number and message come from the trial start, as the error for a damaged file
	// may differ between systems.
	expect_start_failure(launcher_test::run_launcher(package),
			launcher_test::system_message_without_line_break(error) + " (os error " + std::to_string(error) + ")");
}

} // namespace
