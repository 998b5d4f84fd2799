// How long an append and a whole read of the account journal take, next to writing and flushing
// (or reading) the same bytes with plain Win32 calls on a file opened the same way. An append is
// dominated by the flush; the difference between the two columns is what the journal adds.
//
// Prints the median and the 90th percentile of repeated runs, in microseconds.

#include "accounts/account_journal.hpp"

#include <godot_cpp/variant/packed_byte_array.hpp>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace godot;

namespace {

// Each benchmark times the same lambda shape twice through time_runs, once around the account
// journal and once around bare Win32 calls, and print_row sets the two results side by side. main
// gives both benchmarks one temporary root, in which every append length and the read get a folder
// of their own. The journal is closed before the plain handle is opened, so the two columns never
// run at once. Any failure that is checked goes to fail, which ends the process from inside the
// timed lambda.
constexpr int64_t k_64_mib = 64 * 1024 * 1024;

double now_us() {
	// Computed on the first call only. At 10,000,000 ticks a second this is 10, so a difference of
	// 50 ticks comes out as 5 us.
	static const double ticks_per_us = [] {
		LARGE_INTEGER frequency;
		QueryPerformanceFrequency(&frequency);
		return double(frequency.QuadPart) / 1e6;
	}();
	LARGE_INTEGER counter;
	QueryPerformanceCounter(&counter);
	return double(counter.QuadPart) / ticks_per_us;
}

struct Timing {
	double median_us;
	double p90_us;
};

// p_run is called p_runs times in a row with no warm-up, so the first call counts too. p_runs must
// be at least 1, since an empty sample list has no element to pick.
Timing time_runs(int p_runs, const std::function<void()> &p_run) {
	std::vector<double> samples;
	for (int i = 0; i < p_runs; i++) {
		const double start = now_us();
		p_run();
		// The clock is read before push_back runs, so growth of the vector stays out of the
		// sample.
		samples.push_back(now_us() - start);
	}
	std::sort(samples.begin(), samples.end());
	// Positions in the sorted list, with no interpolation: 300 runs take elements 150 and 270, 15
	// runs take 7 and 13.
	return { samples[samples.size() / 2], samples[samples.size() * 9 / 10] };
}

void print_row(const char *p_what, int64_t p_bytes, int p_runs, Timing p_journal, Timing p_plain) {
	std::printf("%-8s %9lld B  x%-4d  journal %10.1f us (p90 %10.1f)   plain Win32 %10.1f us (p90 %10.1f)\n", p_what,
			(long long)p_bytes, p_runs, p_journal.median_us, p_journal.p90_us, p_plain.median_us, p_plain.p90_us);
}

String text_of(const std::filesystem::path &p_path) {
	return String::utf8(reinterpret_cast<const char *>(p_path.u8string().c_str()));
}

HANDLE open_plain(const std::filesystem::path &p_file, DWORD p_disposition) {
	return CreateFileW(p_file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, p_disposition,
			FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr);
}

void fail(const char *p_what) {
	std::fprintf(stderr, "benchmark failed: %s\n", p_what);
	std::exit(1);
}

PackedByteArray pattern_bytes(int64_t p_length) {
	PackedByteArray bytes;
	bytes.resize(p_length);
	for (int64_t i = 0; i < p_length; i++) {
		// The cast keeps the low byte: 7, 138, then 269 - 256 = 13. As 131 is odd, all 256 values
		// occur before the pattern repeats.
		bytes.set(i, uint8_t(i * 131 + 7));
	}
	return bytes;
}

void benchmark_append(const std::filesystem::path &p_root, int64_t p_length, int p_runs) {
	const std::filesystem::path folder = p_root / ("append_" + std::to_string(p_length)) / "accounts";
	std::filesystem::create_directories(folder);
	const PackedByteArray bytes = pattern_bytes(p_length);

	Ref<OstrelAccountJournal> journal = memnew(OstrelAccountJournal);
	if (!bool(journal->open(text_of(folder), true)["ok"])) {
		fail("open");
	}
	// Carried from run to run: each append is given the size the previous one returned, starting
	// from 0 in the new folder.
	int64_t size = 0;
	const Timing through_journal = time_runs(p_runs, [&] {
		const Dictionary appended = journal->append(bytes, size);
		if (!bool(appended["ok"])) {
			fail("append");
		}
		size = appended["size"];
	});
	journal->close();

	const HANDLE plain = open_plain(folder / "plain.bin", CREATE_ALWAYS);
	if (plain == INVALID_HANDLE_VALUE) {
		fail("plain open");
	}
	const Timing through_win32 = time_runs(p_runs, [&] {
		DWORD written = 0;
		if (!WriteFile(plain, bytes.ptr(), DWORD(p_length), &written, nullptr) || !FlushFileBuffers(plain)) {
			fail("plain write");
		}
	});
	CloseHandle(plain);
	print_row("append", p_length, p_runs, through_journal, through_win32);
}

void benchmark_whole_read(const std::filesystem::path &p_root, int p_runs) {
	const std::filesystem::path folder = p_root / "read" / "accounts";
	std::filesystem::create_directories(folder);
	const PackedByteArray chunk = pattern_bytes(1024 * 1024);
	{
		const HANDLE file = open_plain(folder / "policy.journal", CREATE_NEW);
		// 64 chunks of 1 MiB make exactly k_64_mib, the length both timed reads check for.
		for (int i = 0; i < 64; i++) {
			DWORD written = 0;
			WriteFile(file, chunk.ptr(), DWORD(chunk.size()), &written, nullptr);
		}
		FlushFileBuffers(file);
		// Closed before the journal opens the folder, because this handle shares reading only and
		// would block another open for writing.
		CloseHandle(file);
	}

	Ref<OstrelAccountJournal> journal = memnew(OstrelAccountJournal);
	if (!bool(journal->open(text_of(folder), false)["ok"])) {
		fail("open for read");
	}
	const Timing through_journal = time_runs(p_runs, [&] {
		const Dictionary read = journal->read();
		if (PackedByteArray(read["bytes"]).size() != k_64_mib) {
			fail("read");
		}
	});
	journal->close();

	const HANDLE plain = CreateFileW((folder / "policy.journal").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
			OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	const Timing through_win32 = time_runs(p_runs, [&] {
		// Allocated and zero-filled inside the timed run, so that cost is part of the plain
		// column.
		std::vector<uint8_t> buffer(static_cast<size_t>(k_64_mib));
		LARGE_INTEGER start = {};
		DWORD read = 0;
		// Without the rewind, every run after the first would start at the end of the file and
		// read 0 bytes.
		if (!SetFilePointerEx(plain, start, nullptr, FILE_BEGIN) ||
				!ReadFile(plain, buffer.data(), DWORD(buffer.size()), &read, nullptr) || read != buffer.size()) {
			fail("plain read");
		}
	});
	CloseHandle(plain);
	print_row("read", k_64_mib, p_runs, through_journal, through_win32);
}

} // namespace

int main() {
	const std::filesystem::path root =
			std::filesystem::absolute(std::filesystem::temp_directory_path() /
					("ostrel_journal_benchmark_" + std::to_string(GetCurrentProcessId())));
	// Clears what an earlier process with the same id may have left; the CREATE_NEW in the read
	// benchmark fails on an existing file.
	std::filesystem::remove_all(root);
	std::filesystem::create_directories(root);

	benchmark_append(root, 64, 300);
	benchmark_append(root, 4096, 300);
	benchmark_append(root, 65536, 200);
	benchmark_append(root, 1048704, 40);
	benchmark_whole_read(root, 15);

	std::error_code ignored;
	// The error_code overload reports a failed removal without throwing, so it cannot spoil a run
	// whose results are already printed.
	std::filesystem::remove_all(root, ignored);
	return 0;
}
