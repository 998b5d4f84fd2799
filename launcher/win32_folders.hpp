#pragma once

// The file-system calls of the portable folder: locating it, creating folders, the probe files of
// the write check and the engine presence check.

#include "start_failure.hpp"
#include "write_check.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace mirn {

struct LauncherLocation {
	std::wstring executable; // the full path Windows reports for the running module
	std::wstring root; // the folder that holds it (never the current directory)
};

StepResult<LauncherLocation> locate_root();

// Writes at most p_size units of a path into p_buffer; answers the length written (p_size when
// the path was cut) and sets the last error, as GetModuleFileNameW does.
using PathWriter = std::function<std::uint32_t(wchar_t *p_buffer, std::uint32_t p_size)>;

// The whole path from p_write, starting with 512 units and doubling the buffer while it is cut.
StepResult<std::wstring> read_growing_path(const PathWriter &p_write);

// Creates p_path and every missing parent, outermost first. An existing folder is accepted.
StepFailure create_folder_tree(const std::wstring &p_path);

// Whether p_path, links followed, names a readable object that is neither a folder nor a link
// that could not be followed.
bool is_present_file(const std::wstring &p_path);

class Win32ProbeFiles final : public ProbeFiles {
public:
	std::uint32_t create_new(const std::wstring &p_path) override;
	std::uint32_t remove(const std::wstring &p_path) override;
	bool remove_refused(const std::wstring &p_path) override;
};

} // namespace mirn
