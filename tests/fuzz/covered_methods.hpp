#pragma once

// The bound methods the fuzzing sessions call, per class. A method registered but missing here
// fails the coverage test: add it when it lands, so it is fuzzed from its first day.

#include <map>
#include <string>
#include <vector>

namespace fuzz {

inline const std::map<std::string, std::vector<std::string>> &covered_methods() {
	static const std::map<std::string, std::vector<std::string>> methods = {
		{ "OstrelCollisionKernel",
				{ "planar_walking_support_indexed", "walking_support", "planar_walking_support", "configure", "ray", "ray_blocked", "sphere", "item_candidates",
						"configure_candidates", "candidates", "candidate_index_stats" } },
		{ "OstrelCheckpointLease", { "acquire", "is_held", "close" } },
		{ "OstrelAccountJournal", { "open", "read", "append", "close" } },
		{ "OstrelServerConsole", { "open", "poll", "close" } },
		{ "OstrelPasswordVerifier", { "start_hash", "start_verify", "take_result", "info", "busy", "cancel", "close" } },
		{ "OstrelProjectionSnapshot", {} },
		{ "OstrelMaterialWalk", { "advance", "advance_props", "current", "contexts", "pending" } },
		{ "OstrelMaterialBinding",
				{ "try_bind", "begin_walk", "prop_onscreen", "prepare_projection_props", "ground_occupancy_token", "prepare_projection_props_ordered",
						"prepare_owned_projection_props", "prepare_projection_items", "prepare_owned_projection_items" } },
	};
	return methods;
}

} // namespace fuzz
