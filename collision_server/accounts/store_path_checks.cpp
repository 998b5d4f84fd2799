#include "accounts/store_path_checks.hpp"

#include <godot_cpp/variant/string.hpp>

namespace ostrel::accounts {

namespace {

bool contains_code_zero(const godot::String &p_text) {
	const int64_t length = p_text.length();
	for (int64_t i = 0; i < length; i++) {
		if (p_text[i] == 0) {
			return true;
		}
	}
	return false;
}

bool is_separator(char32_t p_char) {
	return p_char == '/' || p_char == '\\';
}

bool is_ascii_alphanumeric(char32_t p_char) {
	return (p_char >= '0' && p_char <= '9') || (p_char >= 'a' && p_char <= 'z') || (p_char >= 'A' && p_char <= 'Z');
}

// An engine scheme ("res://", "user://"): two or more letters or digits before "://". A single
// letter is a drive ("C://x").
bool begins_with_engine_scheme(const godot::String &p_path) {
	const int64_t scheme_end = p_path.find("://");
	if (scheme_end < 2) {
		return false;
	}
	for (int64_t i = 0; i < scheme_end; i++) {
		if (!is_ascii_alphanumeric(p_path[i])) {
			return false;
		}
	}
	return true;
}

// Rooted at the current drive ("/srv", "\\srv"), which has no extended-length form; a share
// ("//server") is not.
bool is_rooted_without_drive(const godot::String &p_path) {
	return p_path.length() > 0 && is_separator(p_path[0]) && !(p_path.length() > 1 && is_separator(p_path[1]));
}

// Absolute by the engine's rules, and a name Windows can open once in extended-length form.
bool names_a_windows_file(const godot::String &p_path) {
	return p_path.is_absolute_path() && !begins_with_engine_scheme(p_path) && !is_rooted_without_drive(p_path) &&
			!contains_code_zero(p_path);
}

} // namespace

bool is_valid_lock_path(const godot::String &p_path) {
	return names_a_windows_file(p_path);
}

bool is_valid_accounts_directory(const godot::String &p_directory) {
	return names_a_windows_file(p_directory) &&
			p_directory.simplify_path().get_file() == godot::String("accounts");
}

} // namespace ostrel::accounts
