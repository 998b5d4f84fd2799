// libFuzzer entry: each input is one session of bound-method calls (see call_session.hpp).
// A fault is reported and ends the run, so the input that found it is kept.

#include "call_session.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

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

// With OSTREL_FUZZ_REPORT set, the calls made per method and per class are printed when the run
// ends, and every registered method that was never called.
namespace {
struct CallCountReport {
	~CallCountReport() {
		if (std::getenv("OSTREL_FUZZ_REPORT") == nullptr) {
			return;
		}
		size_t total = 0;
		for (const auto &[name, methods] : fuzz::registered_methods()) {
			size_t class_total = 0;
			for (const std::string &method : methods) {
				const auto found = fuzz::calls_per_method().find(name + "." + method);
				const size_t count = found != fuzz::calls_per_method().end() ? found->second : 0;
				std::fprintf(stderr, "calls %-56s %zu%s\n", (name + "." + method).c_str(), count, count == 0 ? "  NEVER CALLED" : "");
				class_total += count;
			}
			std::fprintf(stderr, "calls %-56s %zu\n", (name + " (all)").c_str(), class_total);
			total += class_total;
		}
		std::fprintf(stderr, "calls %-56s %zu\n", "(all classes)", total);
	}
} call_count_report;
} // namespace
