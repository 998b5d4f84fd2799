// Path methods of String, with the engine's own rules for drives, network shares and separators.

#include "godot_cpp/variant/string.hpp"
#include <stand_in/engine_calls.hpp>

#include <algorithm>
#include <vector>

namespace godot {

namespace {

bool is_separator(char32_t p_char) { return p_char == '/' || p_char == '\\'; }

bool is_ascii_alphanumeric(char32_t p_char) {
	return (p_char >= '0' && p_char <= '9') || (p_char >= 'a' && p_char <= 'z') || (p_char >= 'A' && p_char <= 'Z');
}

// The leading part that simplification keeps as it is: a "scheme://" prefix, a share's "//" or
// "\\", a root separator, or a "X:/" drive. A drive written only with backslashes counts only
// when a '/' follows later, so "C:\..\a" has no drive and its ".." removes "C:".
int64_t drive_length(const String &p_path) {
	const int64_t scheme_end = p_path.find("://");
	if (scheme_end > 0) {
		bool alphanumeric = true;
		for (int64_t i = 0; i < scheme_end && alphanumeric; i++) {
			alphanumeric = is_ascii_alphanumeric(p_path[i]);
		}
		if (alphanumeric) {
			return scheme_end + 3;
		}
	}
	if (p_path.is_network_share_path()) {
		return 2;
	}
	if (p_path.begins_with("/") || p_path.begins_with("\\")) {
		return 1;
	}
	int64_t colon = p_path.find(":/");
	if (colon == -1) {
		colon = p_path.find(":\\");
	}
	if (colon != -1 && colon < p_path.find_char('/')) {
		return colon + 2;
	}
	return 0;
}

std::vector<String> split_nonempty(const String &p_path) {
	std::vector<String> parts;
	int64_t from = 0;
	while (from <= p_path.length()) {
		int64_t slash = p_path.find_char('/', from);
		if (slash == -1) {
			slash = p_path.length();
		}
		if (slash > from) {
			parts.push_back(p_path.substr(from, slash - from));
		}
		from = slash + 1;
	}
	return parts;
}

} // namespace

bool String::is_absolute_path() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (length() > 1) {
		return is_separator(get_data()[0]) || find(":/") != -1 || find(":\\") != -1;
	}
	return length() == 1 && is_separator(get_data()[0]);
}

bool String::is_network_share_path() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return begins_with("//") || begins_with("\\\\");
}

// Separators become '/', empty and "." parts vanish, and ".." removes the part before it unless
// that part is itself "..". A leading ".." stays in a relative path and vanishes from an absolute
// one, since nothing is above the root; "res://" paths keep theirs, as the engine lets importers
// reach above the project folder.
String String::simplify_path() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	const int64_t drive_end = drive_length(*this);
	const String drive = substr(0, drive_end);
	const String rest = substr(drive_end).replace("\\", "/");
	const bool above_root_vanishes = is_absolute_path() && !begins_with("res://");

	std::vector<String> kept;
	for (const String &part : split_nonempty(rest)) {
		if (part == ".") {
			continue;
		}
		if (part == "..") {
			if (!kept.empty() && kept.back() != "..") {
				kept.pop_back();
				continue;
			}
			if (kept.empty() && above_root_vanishes) {
				continue;
			}
		}
		kept.push_back(part);
	}

	String joined;
	for (size_t i = 0; i < kept.size(); i++) {
		joined += i > 0 ? "/" + kept[i] : kept[i];
	}
	return drive + joined;
}

String String::get_file() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	const int64_t separator = std::max(rfind_char('/'), rfind_char('\\'));
	return separator == -1 ? *this : substr(separator + 1);
}

String String::get_base_dir() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	int64_t base_end = 0;
	const int64_t scheme = find("://");
	if (scheme != -1) {
		base_end = scheme + 3;
	}
	if (base_end == 0) {
		int64_t colon = find(":/");
		if (colon == -1) {
			colon = find(":\\");
		}
		if (colon != -1) {
			base_end = colon + 2;
		}
	}
	if (base_end == 0 && is_network_share_path()) {
		// "//server/share/" is the base of a share path.
		int64_t server_end = find_char('/', 2);
		if (server_end == -1) {
			server_end = find_char('\\', 2);
		}
		int64_t share_end = find_char('/', server_end + 1);
		if (share_end == -1) {
			share_end = find_char('\\', server_end + 1);
		}
		if (share_end != -1) {
			base_end = share_end + 1;
		}
	}
	if (base_end == 0 && begins_with("/")) {
		base_end = 1;
	}

	const String base = substr(0, base_end);
	const String rest = base_end != 0 ? substr(base_end) : *this;
	const int64_t separator = std::max(rest.rfind_char('/'), rest.rfind_char('\\'));
	return separator == -1 ? base : base + rest.substr(0, separator);
}

String String::path_join(const String &p_file) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	if (is_empty()) {
		return p_file;
	}
	if (_data.view().back() == '/' || (!p_file.is_empty() && p_file[0] == '/')) {
		return *this + p_file;
	}
	return *this + "/" + p_file;
}

} // namespace godot
