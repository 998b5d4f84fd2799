// The console tests' helper process: reads its standard input through a server console the way a
// script would, one poll at a time, and reports what the polls answered on its standard output.
//
//   console_test_child poll-pipe
//       Polls (4096 bytes at most) until 10,000 bytes have arrived, each byte i being i % 251, and
//       writes "data N" for every poll that delivered N bytes ("data N bad" when a byte is wrong).
//       Then three more polls must answer nothing ("quiet", else "noisy"); it writes "drained" and
//       polls until the end of input, writing "eof". Every line ends with "\n"; a wait that runs
//       out writes "timeout" and ends.

#include "console/server_console.hpp"

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <string>

using namespace godot;

namespace {

constexpr int64_t k_piped_bytes = 10000;
constexpr ULONGLONG k_wait_limit_ms = 60000;

void write_line(const std::string &p_line) {
	const std::string line = p_line + "\n";
	DWORD written = 0;
	WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

struct Poll {
	bool ok = false;
	PackedByteArray data;
	bool eof = false;
};

Poll poll(const Ref<OstrelServerConsole> &p_console) {
	const Dictionary answer = p_console->poll();
	return { bool(answer.get("ok", false)), PackedByteArray(answer.get("data", PackedByteArray())), bool(answer.get("eof", false)) };
}

int poll_pipe() {
	Ref<OstrelServerConsole> console = memnew(OstrelServerConsole);
	const Dictionary opened = console->open();
	if (!bool(opened.get("ok", false))) {
		write_line("open " + std::string(String(opened.get("reason", "")).utf8().get_data()));
		return 1;
	}
	write_line("open ok");

	const ULONGLONG deadline = GetTickCount64() + k_wait_limit_ms;
	int64_t received = 0;
	while (received < k_piped_bytes) {
		const Poll polled = poll(console);
		if (!polled.ok || polled.eof || GetTickCount64() > deadline) {
			write_line("timeout");
			return 1;
		}
		if (polled.data.is_empty()) {
			Sleep(1);
			continue;
		}
		bool bytes_right = true;
		for (int64_t i = 0; i < polled.data.size(); i++) {
			bytes_right = bytes_right && polled.data[i] == uint8_t((received + i) % 251);
		}
		received += polled.data.size();
		write_line("data " + std::to_string(polled.data.size()) + (bytes_right ? "" : " bad"));
	}

	bool quiet = true;
	for (int i = 0; i < 3; i++) {
		const Poll polled = poll(console);
		quiet = quiet && polled.ok && polled.data.is_empty() && !polled.eof;
	}
	write_line(quiet ? "quiet" : "noisy");

	write_line("drained");
	for (;;) {
		const Poll polled = poll(console);
		if (!polled.ok || !polled.data.is_empty() || GetTickCount64() > deadline) {
			write_line("timeout");
			return 1;
		}
		if (polled.eof) {
			break;
		}
		Sleep(1);
	}
	write_line("eof");
	return 0;
}

} // namespace

int main() {
	int count = 0;
	wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
	const bool poll_pipe_asked = arguments != nullptr && count == 2 && std::wcscmp(arguments[1], L"poll-pipe") == 0;
	LocalFree(arguments);
	return poll_pipe_asked ? poll_pipe() : 2;
}
