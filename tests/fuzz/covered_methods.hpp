#pragma once

// The bound methods the fuzzing sessions call, per class. A method registered but missing here
// fails the coverage test: add it when it lands, so it is fuzzed from its first day.

#include <map>
#include <string>
#include <vector>

namespace fuzz {

inline const std::map<std::string, std::vector<std::string>> &covered_methods() {
	static const std::map<std::string, std::vector<std::string>> methods = {
		{ "OstrelCollisionKernel", { "configure", "ray", "ray_blocked", "sphere" } },
		{ "OstrelCheckpointLease", { "acquire", "is_held", "close" } },
		{ "OstrelAccountJournal", { "open", "read", "append", "close" } },
		{ "OstrelServerConsole", {} },
		{ "OstrelPasswordVerifier", { "start_hash", "start_verify", "take_result", "info", "busy", "cancel", "close" } },
		{ "OstrelProjectionSnapshot", {} },
		{ "OstrelMaterialWalk", { "advance", "advance_props", "current", "contexts", "pending" } },
		{ "OstrelMaterialBinding", { "try_bind", "begin_walk" } },
	};
	return methods;
}

} // namespace fuzz
