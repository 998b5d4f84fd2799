#pragma once

// The portable folder: every path the launcher uses, built from the folder that holds it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirn {

struct PortableLayout {
	std::wstring root;
	std::wstring data; // created first; holds the write-check probe
	std::wstring logs; // created second; the engine's log file goes here
	std::wstring temp; // created third; TEMP and TMP of the engine
	std::wstring cache; // not created; LOCALAPPDATA of the engine
	std::wstring engine; // bin\MirnOstrelEngine.exe, must exist as a file
	std::wstring log_file; // Data/logs/player.log, created by the engine
};

PortableLayout portable_layout(std::wstring_view p_root);

// Appends one component with a single backslash between, unless the left side already ends in a
// backslash or a forward slash. Forward slashes inside p_part stay as written.
std::wstring append_path(std::wstring_view p_left, std::wstring_view p_part);

// The folder that holds p_path: everything before its last component, keeping the separator when
// only a root (C:\, \\server\share\, \) is left. Nothing when p_path has no component to remove.
std::optional<std::wstring> parent_folder(std::wstring_view p_path);

// ".ostrel-<process id>-<attempt>.write-check"
std::wstring probe_file_name(std::uint32_t p_process_id, std::uint32_t p_attempt);

} // namespace mirn
