#pragma once

// Every file of the account store and every checkpoint lock file is opened by its Windows
// extended-length name: the simplified absolute path with backslash separators behind "\\?\" (a
// drive or rooted path) or "\\?\UNC\" (a network share). Such a name reaches the file system
// as written, without the MAX_PATH limit and without a second round of path parsing.

#include <string>
#include <string_view>

namespace godot {
class String;
}

namespace ostrel::accounts {

// The extended-length form of a path that has already been simplified: every "/" becomes "\";
// a text that starts with "\\?\" is kept, one that starts with "\\" (a share) loses those two
// characters behind "\\?\UNC\", and anything else gets "\\?\" in front.
std::u16string extended_length_form(std::u16string_view p_simplified);

// The name handed to CreateFileW for an absolute path its caller has validated: simplified by
// the engine's path rules, then in extended-length form. The result's c_str() is NUL-terminated.
std::u16string to_extended_length_path(const godot::String &p_path);

} // namespace ostrel::accounts
