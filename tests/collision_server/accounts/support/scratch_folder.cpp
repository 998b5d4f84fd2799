/*
 * Gives each object a folder of its own, emptied and created on construction and deleted on
 * destruction, and turns paths inside it into engine Strings.
 */
#include "support/scratch_folder.hpp"

#include <atomic>
#include <string>

#include <windows.h>

namespace ostrel::accounts::testing {

ScratchFolder::ScratchFolder() {
	static std::atomic<int> next_number{ 0 };
	// The process id separates test programs running side by side, the counter the folders within
	// one.
	const std::string name = "accounts_scratch_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(next_number++);
	_path = std::filesystem::absolute(std::filesystem::current_path() / name);
	// Process ids are reused, so a killed run may have left a folder of this name.
	std::filesystem::remove_all(_path);
	std::filesystem::create_directories(_path);
}

ScratchFolder::~ScratchFolder() {
	// The overload with an error code does not throw for a file that cannot be deleted, which
	// would end the program from a destructor.
	std::error_code ignored;
	std::filesystem::remove_all(_path, ignored);
}

godot::String ScratchFolder::text(const std::filesystem::path &p_relative) const {
	// Joining an empty path would add a trailing separator.
	const std::filesystem::path full = p_relative.empty() ? _path : _path / p_relative;
	return godot::String::utf8(reinterpret_cast<const char *>(full.u8string().c_str()));
}

godot::String ScratchFolder::make_folder(const std::filesystem::path &p_relative) const {
	std::filesystem::create_directories(_path / p_relative);
	return text(p_relative);
}

} // namespace ostrel::accounts::testing
