#pragma once

#include "start_failure.hpp"

#include <cstdint>

namespace mirn {

// Prepares the portable folder, starts the engine and waits for it: the engine's exit code, or the
// failure that stopped the launch.
StepResult<std::uint32_t> run_launch();

// The launcher's main flow. Ends the process with the engine's exit code, or reports the failure
// and ends it with exit code 1.
[[noreturn]] void launch_engine();

} // namespace mirn
