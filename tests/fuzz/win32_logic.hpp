#pragma once

// The Windows-only classes' own decisions, fuzzed natively: the account store's path checks and
// extended-length names, and the server console's reading, which runs
// against a console system whose every answer (file type, records, pipe bytes, errors) comes
// from the fuzzer's bytes.

#include "engine_values.hpp"

namespace fuzz {

// Installs the fuzzed console system for its lifetime (the platform's own comes back after).
class FuzzedConsole {
public:
	explicit FuzzedConsole(ByteSource &p_bytes);
	~FuzzedConsole();
	FuzzedConsole(const FuzzedConsole &) = delete;
	FuzzedConsole &operator=(const FuzzedConsole &) = delete;

private:
	struct System;
	System *system;
};

// One call of the path logic with values from the bytes; checks what must hold of
// every answer and reports a broken one.
void run_path_logic_step(ByteSource &p_bytes, ValueMaker &p_values, std::vector<std::string> &r_faults);

} // namespace fuzz
