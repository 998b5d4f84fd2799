/*
 * Works on paths as text alone, without touching the disk. One base folder is expanded into the
 * full set of paths, and a parent folder is found by measuring the root prefix first, so that the
 * cut at the last separator cannot eat into a drive or share name.
 */
#include "folder_layout.hpp"

namespace mirn {

namespace {

bool is_separator(wchar_t p_char) {
	return p_char == L'\\' || p_char == L'/';
}

std::size_t skip_component(std::wstring_view p_path, std::size_t p_from) {
	while (p_from < p_path.size() && !is_separator(p_path[p_from])) {
		++p_from;
	}
	return p_from;
}

// Length of the root prefix, separator included: \\?\UNC\server\share\, \\?\C:\, \\server\share\,
// C:\ or a single leading separator. Zero for a relative path.
std::size_t root_length(std::wstring_view p_path) {
	// Steps over one separator, or stays put at the end of the path, so "\\server\share" without a
	// trailing slash counts wholly as root.
	auto after_separator = [&](std::size_t p_at) {
		return p_at < p_path.size() ? p_at + 1 : p_at;
	};
	auto drive_at = [&](std::size_t p_at) {
		return p_path.size() >= p_at + 2 && p_path[p_at + 1] == L':';
	};
	// This test has to precede the next one, whose shorter prefix matches these paths too. The
	// server name starts at index 8.
	if (p_path.starts_with(L"\\\\?\\UNC\\")) {
		const std::size_t server_end = skip_component(p_path, 8);
		return after_separator(skip_component(p_path, after_separator(server_end)));
	}
	if (p_path.starts_with(L"\\\\?\\") || p_path.starts_with(L"\\\\.\\")) {
		// For "\\?\C:\Games" the colon is at index 5 and the separator at 6, so the root length is
		// 7.
		return drive_at(4) ? after_separator(6) : after_separator(skip_component(p_path, 4));
	}
	if (p_path.size() >= 2 && is_separator(p_path[0]) && is_separator(p_path[1])) {
		const std::size_t server_end = skip_component(p_path, 2);
		return after_separator(skip_component(p_path, after_separator(server_end)));
	}
	if (drive_at(0)) {
		return p_path.size() > 2 && is_separator(p_path[2]) ? 3 : 2;
	}
	return !p_path.empty() && is_separator(p_path[0]) ? 1 : 0;
}

} // namespace

std::wstring append_path(std::wstring_view p_left, std::wstring_view p_part) {
	std::wstring path(p_left);
	if (!path.empty() && !is_separator(path.back())) {
		path += L'\\';
	}
	path += p_part;
	return path;
}

std::optional<std::wstring> parent_folder(std::wstring_view p_path) {
	const std::size_t root = root_length(p_path);
	const std::size_t last_separator = p_path.find_last_of(L"\\/");
	// "C:\" is all root and "C:\Games\" ends in a separator, so neither has a last component to
	// remove.
	if (p_path.size() <= root || last_separator == std::wstring_view::npos ||
			last_separator + 1 == p_path.size()) {
		return std::nullopt;
	}
	// "C:\a.exe" has root length 3 and its last separator at 2, so "C:\" is returned whole;
	// "C:\Games\a.exe" is cut at 8 and gives "C:\Games".
	if (last_separator < root) {
		return std::wstring(p_path.substr(0, root));
	}
	return std::wstring(p_path.substr(0, last_separator));
}

std::wstring probe_file_name(std::uint32_t p_process_id, std::uint32_t p_attempt) {
	return L".ostrel-" + std::to_wstring(p_process_id) + L"-" + std::to_wstring(p_attempt) + L".write-check";
}

PortableLayout portable_layout(std::wstring_view p_root) {
	PortableLayout layout;
	layout.root = p_root;
	layout.data = append_path(p_root, L"Data");
	layout.logs = append_path(layout.data, L"logs");
	layout.temp = append_path(layout.data, L"Temp");
	layout.cache = append_path(layout.data, L"Cache");
	layout.engine = append_path(append_path(p_root, L"bin"), L"MirnOstrelEngine.exe");
	layout.log_file = append_path(p_root, L"Data/logs/player.log");
	return layout;
}

} // namespace mirn
