#pragma once

// Paths as the tests spell them: the UTF-8 text of an engine String, and a Windows path written
// with "/" separators.

#include <godot_cpp/variant/string.hpp>

#include <algorithm>
#include <string>

namespace ostrel::accounts::testing {

inline std::string utf8(const godot::String &p_text) {
	return p_text.utf8().get_data();
}

inline std::string forward_slashes(std::string p_path) {
	std::replace(p_path.begin(), p_path.end(), '\\', '/');
	return p_path;
}

} // namespace ostrel::accounts::testing
