#pragma once

namespace mirn {

// The launcher's main flow. Ends the process with the engine's exit code, or reports the failure
// and ends it with exit code 1.
[[noreturn]] void launch_engine();

} // namespace mirn
