// Stands in for MirnOstrelEngine.exe in the launcher's tests.
//
// Writes engine-record.bin into its working folder: its command line, a NUL, its working folder, a
// NUL, then its environment block (UTF-16); and engine-arguments.bin: its arguments as Windows
// itself splits the command line (CommandLineToArgvW), each followed by a NUL. Writes "engine
// output" to its standard output when it has one, and ends with the code in
// MIRN_TEST_ENGINE_EXIT_CODE (decimal or 0x hex; 0 when unset).

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

std::wstring working_folder() {
	std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
	folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
	return folder;
}

std::wstring environment_block() {
	wchar_t *strings = GetEnvironmentStringsW();
	const wchar_t *end = strings;
	while (*end != L'\0') {
		end += std::wcslen(end) + 1;
	}
	std::wstring block(static_cast<const wchar_t *>(strings), end + 1);
	FreeEnvironmentStringsW(strings);
	return block;
}

std::wstring arguments() {
	int count = 0;
	wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
	std::wstring arguments;
	for (int i = 0; split != nullptr && i < count; ++i) {
		arguments += split[i];
		arguments += L'\0';
	}
	LocalFree(split);
	return arguments;
}

bool write_file(const wchar_t *p_name, const std::wstring &p_content) {
	const HANDLE file = CreateFileW(p_name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (file == INVALID_HANDLE_VALUE) {
		return false;
	}
	DWORD written = 0;
	const DWORD size = static_cast<DWORD>(p_content.size() * sizeof(wchar_t));
	const bool ok = WriteFile(file, p_content.data(), size, &written, nullptr) && written == size;
	CloseHandle(file);
	return ok;
}

bool write_record() {
	std::wstring record = GetCommandLineW();
	record += L'\0';
	record += working_folder();
	record += L'\0';
	record += environment_block();
	return write_file(L"engine-arguments.bin", arguments()) && write_file(L"engine-record.bin", record);
}

void write_standard_output() {
	const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
	if (output != nullptr && output != INVALID_HANDLE_VALUE) {
		DWORD written = 0;
		WriteFile(output, "engine output", 13, &written, nullptr);
	}
}

UINT requested_exit_code() {
	wchar_t text[32] = {};
	if (GetEnvironmentVariableW(L"MIRN_TEST_ENGINE_EXIT_CODE", text, 32) == 0) {
		return 0;
	}
	return static_cast<UINT>(std::wcstoul(text, nullptr, 0));
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
	if (!write_record()) {
		ExitProcess(0xE0000001);
	}
	write_standard_output();
	ExitProcess(requested_exit_code());
}
