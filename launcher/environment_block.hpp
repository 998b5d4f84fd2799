#pragma once

// The engine's environment: the launcher's own with the portable variables set.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace mirn {

struct PortableLayout;

struct EnvironmentVariable {
	std::wstring name;
	std::wstring value;
};

// MIRN_PORTABLE_ROOT, APPDATA, LOCALAPPDATA, TEMP and TMP, pointing into the package folder.
std::array<EnvironmentVariable, 5> portable_variables(const PortableLayout &p_layout);

// A Unicode environment block for CreateProcessW from p_inherited (NAME=VALUE entries, each ended by
// a NUL, the block by one more). Every entry is kept except those of one character or without "="
// after their first character; each variable of p_settings is set (taking the place of the
// entries of that name in any letter case, or added); the entries are sorted by name, ordinally
// without case, and the block ends with one more NUL (two when it is empty).
std::wstring build_environment_block(std::wstring_view p_inherited, std::span<const EnvironmentVariable> p_settings);

} // namespace mirn
