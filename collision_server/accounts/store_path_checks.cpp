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

} // namespace

bool is_valid_lock_path(const godot::String &p_path) {
	return p_path.is_absolute_path() && !contains_code_zero(p_path);
}

bool is_valid_accounts_directory(const godot::String &p_directory) {
	return p_directory.is_absolute_path() &&
			p_directory.simplify_path().get_file() == godot::String("accounts") &&
			!contains_code_zero(p_directory);
}

} // namespace ostrel::accounts
