#pragma once

// A result Dictionary written out with its keys in order and every value with its type, so a
// test compares the whole answer at once: {"ok": false, "reason": "checkpoint_in_use",
// "os_error": 32}. Byte arrays show only their length, as <10 bytes>.

#include <godot_cpp/variant/dictionary.hpp>

#include <string>

namespace ostrel::accounts::testing {

std::string result_text(const godot::Dictionary &p_result);

} // namespace ostrel::accounts::testing
