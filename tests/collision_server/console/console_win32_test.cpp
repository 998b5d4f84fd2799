// The server console on the real Windows handles: a pipe from a Windows parent, a file, no
// standard input, and Ctrl+C raised on a console of the test's own.
//
// Wine gives a process without a display no console input buffer that it can fill (a new console
// refuses WriteConsoleInputW) and cannot raise Ctrl+Break (GenerateConsoleCtrlEvent fails), so
// typed input and Ctrl+Break are tested on a console system of the tests' own.

#include "console/console_input.hpp"
#include "console/server_console.hpp"

#include <child_process.hpp>

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using godot::Dictionary;
using godot::OstrelServerConsole;
using godot::PackedByteArray;
using godot::Ref;
using godot::String;

constexpr ULONGLONG k_wait_limit_ms = 30000;

Ref<OstrelServerConsole> new_console() {
	Ref<OstrelServerConsole> made = memnew(OstrelServerConsole);
	return made;
}

std::string reason_of(const Dictionary &p_result) {
	return bool(p_result.get("ok", true)) ? "ok" : String(p_result["reason"]).utf8().get_data();
}

int64_t data_size(const Dictionary &p_polled) {
	return PackedByteArray(p_polled.get("data", PackedByteArray())).size();
}

// Standard input and output as the test found them are put back after it.
class console_on_windows : public ::testing::Test {
protected:
	void TearDown() override {
		SetStdHandle(STD_INPUT_HANDLE, saved_input);
		SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
	}

	const HANDLE saved_input = GetStdHandle(STD_INPUT_HANDLE);
	const HANDLE saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
};

TEST_F(console_on_windows, a_pipe_from_a_windows_parent_is_read_as_it_holds_bytes_then_to_its_end) {
	std::vector<uint8_t> bytes(10000);
	for (size_t i = 0; i < bytes.size(); i++) {
		bytes[i] = uint8_t(i % 251);
	}
	ostrel::testing::ChildProcess child("console_test_child.exe", { "poll-pipe" }, bytes);
	ASSERT_TRUE(child.started()) << "the helper did not start: error " << child.start_error();

	std::string output;
	const std::string drained = "drained\n";
	char next = 0;
	while (output.size() < 200 && !output.ends_with(drained) && child.read_output(&next, 1)) {
		output += next;
	}
	child.close_input();
	const std::vector<uint8_t> rest = child.read_remaining_output();
	output.append(rest.begin(), rest.end());
	EXPECT_EQ(output, "open ok\ndata 4096\ndata 4096\ndata 1808\nquiet\ndrained\neof\n");
	EXPECT_EQ(child.wait(), 0u);
}

TEST_F(console_on_windows, a_file_is_read_up_to_max_bytes_a_poll_then_to_its_end) {
	wchar_t folder[MAX_PATH + 1];
	wchar_t name[MAX_PATH + 1];
	ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
	ASSERT_NE(GetTempFileNameW(folder, L"con", 0, name), 0u);
	const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
			FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
	ASSERT_NE(file, INVALID_HANDLE_VALUE);
	const std::vector<uint8_t> bytes(5000, 0x42);
	DWORD written = 0;
	ASSERT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr));
	LARGE_INTEGER start = {};
	ASSERT_TRUE(SetFilePointerEx(file, start, nullptr, FILE_BEGIN));
	SetStdHandle(STD_INPUT_HANDLE, file);

	Ref<OstrelServerConsole> console = new_console();
	ASSERT_EQ(reason_of(console->open()), "ok");
	const Dictionary first = console->poll();
	EXPECT_EQ(data_size(first), 4096);
	EXPECT_FALSE(bool(first["eof"]));
	EXPECT_EQ(data_size(console->poll(100)), 100);
	const Dictionary last = console->poll();
	EXPECT_EQ(data_size(last), 804);
	EXPECT_FALSE(bool(last["eof"]));
	for (int i = 0; i < 2; i++) {
		const Dictionary ended = console->poll();
		EXPECT_EQ(data_size(ended), 0);
		EXPECT_TRUE(bool(ended["eof"]));
	}
	console->close();
	CloseHandle(file);
}

TEST_F(console_on_windows, without_standard_input_open_fails_and_changes_nothing) {
	for (const HANDLE none : { HANDLE(nullptr), INVALID_HANDLE_VALUE }) {
		SetStdHandle(STD_INPUT_HANDLE, none);
		Ref<OstrelServerConsole> console = new_console();
		EXPECT_EQ(reason_of(console->open()), "server_console_stdin_unavailable");
		EXPECT_EQ(reason_of(console->poll()), "server_console_not_owned");
	}
}

std::atomic<int> events_past_the_console{ 0 };

BOOL WINAPI count_events_past_the_console(DWORD) {
	events_past_the_console++;
	return TRUE;
}

template <typename Condition>
bool wait_for(Condition &&p_condition) {
	const ULONGLONG deadline = GetTickCount64() + k_wait_limit_ms;
	while (!p_condition()) {
		if (GetTickCount64() > deadline) {
			return false;
		}
		Sleep(1);
	}
	return true;
}

TEST_F(console_on_windows, ctrl_c_reaches_the_console_only_while_it_is_owned) {
	// A console of the test's own, so that the events can be raised; standard input is a pipe.
	FreeConsole();
	ASSERT_TRUE(AllocConsole()) << GetLastError();
	HANDLE read_end = nullptr;
	HANDLE write_end = nullptr;
	ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
	SetStdHandle(STD_INPUT_HANDLE, read_end);
	// Handlers run last installed first: this one sees only what the console's handler leaves.
	ASSERT_TRUE(SetConsoleCtrlHandler(count_events_past_the_console, TRUE));

	Ref<OstrelServerConsole> console = new_console();
	ASSERT_EQ(reason_of(console->open()), "ok");
	ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
	EXPECT_TRUE(wait_for([&] { return bool(console->poll()["interrupt"]); }));
	EXPECT_FALSE(bool(console->poll()["interrupt"]));
	EXPECT_EQ(events_past_the_console.load(), 0);

	console->close();
	ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
	EXPECT_TRUE(wait_for([] { return events_past_the_console.load() == 1; }));
	EXPECT_EQ(ostrel::console::console_interrupt_flag.load(), 0);

	SetConsoleCtrlHandler(count_events_past_the_console, FALSE);
	CloseHandle(write_end);
	CloseHandle(read_end);
}

} // namespace
