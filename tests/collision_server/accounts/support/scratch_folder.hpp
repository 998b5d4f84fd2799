#pragma once

// A fresh, empty folder under the test's working folder, removed with everything in it when
// the object goes away.

#include <godot_cpp/variant/string.hpp>

#include <filesystem>

namespace ostrel::accounts::testing {

class ScratchFolder {
public:
	ScratchFolder();
	~ScratchFolder();
	ScratchFolder(const ScratchFolder &) = delete;
	ScratchFolder &operator=(const ScratchFolder &) = delete;

	const std::filesystem::path &path() const { return _path; }
	// The absolute path of p_relative inside the folder, as a script would pass it.
	godot::String text(const std::filesystem::path &p_relative = {}) const;
	// Creates the folder p_relative (and its parents) inside this one; answers its path.
	godot::String make_folder(const std::filesystem::path &p_relative) const;

private:
	std::filesystem::path _path;
};

} // namespace ostrel::accounts::testing
