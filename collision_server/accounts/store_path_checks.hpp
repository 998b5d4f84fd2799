#pragma once

// The checks a path from a script passes before anything is opened by it. Both refuse a text
// holding a character with code 0 (Windows would end the name there and open another file), and
// a path the engine calls absolute that can never name a Windows file: one beginning with an
// engine scheme such as "res://" or "user://", or one rooted without a drive ("/srv/x").

namespace godot {
class String;
}

namespace ostrel::accounts {

// A checkpoint lock path: absolute by the engine's rules, a drive or share path, no character
// with code 0.
bool is_valid_lock_path(const godot::String &p_path);

// An account store folder: a valid lock path whose simplified last component is exactly
// "accounts" (case-sensitive).
bool is_valid_accounts_directory(const godot::String &p_directory);

} // namespace ostrel::accounts
