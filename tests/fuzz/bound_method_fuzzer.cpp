// libFuzzer entry: each input is one session of bound-method calls (see call_session.hpp).
// A fault is reported and ends the run, so the input that found it is kept.

#include "call_session.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::ByteSource bytes(p_data, p_size);
	const fuzz::SessionReport report = fuzz::run_session(bytes);
	if (!report.faults.empty()) {
		for (const std::string &fault : report.faults) {
			std::fprintf(stderr, "fault: %s\n", fault.c_str());
		}
		std::abort();
	}
	return 0;
}

// With OSTREL_FUZZ_REPORT set, the calls made per class are printed when the run ends.
namespace {
struct CallCountReport {
	~CallCountReport() {
		if (std::getenv("OSTREL_FUZZ_REPORT") == nullptr) {
			return;
		}
		size_t total = 0;
		for (const auto &[name, count] : fuzz::calls_per_class()) {
			std::fprintf(stderr, "calls %-28s %zu\n", name.c_str(), count);
			total += count;
		}
		std::fprintf(stderr, "calls %-28s %zu\n", "(all)", total);
	}
} call_count_report;
} // namespace
