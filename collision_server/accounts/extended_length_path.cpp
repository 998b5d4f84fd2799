/*
 * Builds the names that files are opened by, keeping the pure text rewriting apart from the
 * engine's path simplification.
 */
#include "accounts/extended_length_path.hpp"

#include <godot_cpp/variant/char_string.hpp>
#include <godot_cpp/variant/string.hpp>

#include <algorithm>

namespace ostrel::accounts {

namespace {

constexpr std::u16string_view k_drive_prefix = u"\\\\?\\";
constexpr std::u16string_view k_share_prefix = u"\\\\?\\UNC\\";
constexpr std::u16string_view k_share_start = u"\\\\";

} // namespace

std::u16string extended_length_form(std::u16string_view p_simplified) {
	std::u16string path(p_simplified);
	std::replace(path.begin(), path.end(), u'/', u'\\');

	// Must come before the share test, since "\\?\C:\x" also starts with "\\" and would be turned
	// into a share name. A share such as "//server/data" is "\\server\data" by now and leaves as
	// "\\?\UNC\server\data".
	if (path.starts_with(k_drive_prefix)) {
		return path;
	}
	if (path.starts_with(k_share_start)) {
		return std::u16string(k_share_prefix) + path.substr(k_share_start.size());
	}
	return std::u16string(k_drive_prefix) + path;
}

std::u16string to_extended_length_path(const godot::String &p_path) {
	const godot::Char16String simplified = p_path.simplify_path().utf16();
	const std::u16string_view text = simplified.length() > 0
			? std::u16string_view(simplified.get_data(), size_t(simplified.length()))
			: std::u16string_view();
	return extended_length_form(text);
}

} // namespace ostrel::accounts
