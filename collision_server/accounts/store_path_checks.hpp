#pragma once

// The checks a path from a script passes before anything is opened by it. Both refuse a text
// holding a character with code 0: Windows would end the name there and open another file.

namespace godot {
class String;
}

namespace ostrel::accounts {

// A checkpoint lock path: absolute by the engine's rules, no character with code 0.
bool is_valid_lock_path(const godot::String &p_path);

// An account store folder: absolute, no character with code 0, and the last component of the
// simplified path is exactly "accounts" (case-sensitive).
bool is_valid_accounts_directory(const godot::String &p_directory);

} // namespace ostrel::accounts
