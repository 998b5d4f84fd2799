/*
 * Turns an inherited environment block into a new one with chosen variables replaced or added. The
 * inherited text is parsed into name and value pairs, each setting is applied to that list in
 * turn, and the sorted list is written back as NUL-terminated entries. One comparison that ignores
 * case serves both matching and sorting, so both steps agree on which names are the same.
 */
#include "environment_block.hpp"

#include "folder_layout.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace mirn {

namespace {

int compare_names(std::wstring_view p_left, std::wstring_view p_right) {
	// The lengths are passed because the views need not end in a NUL. A failed call returns 0,
	// which callers read as neither equal nor less.
	return CompareStringOrdinal(p_left.data(), static_cast<int>(p_left.size()), p_right.data(),
			static_cast<int>(p_right.size()), TRUE);
}

bool same_name(std::wstring_view p_left, std::wstring_view p_right) {
	return compare_names(p_left, p_right) == CSTR_EQUAL;
}

// An entry's name ends at the first "=" after its first character, so "=C:=C:\Games" is the
// variable "=C:". Entries of one character or without that "=" are not variables.
std::vector<EnvironmentVariable> parse_block(std::wstring_view p_block) {
	std::vector<EnvironmentVariable> variables;
	while (!p_block.empty()) {
		const std::size_t end = std::min(p_block.find(L'\0'), p_block.size());
		const std::wstring_view entry = p_block.substr(0, end);
		if (entry.empty()) {
			break;
		}
		const std::size_t equals = entry.find(L'=', 1);
		if (equals != std::wstring_view::npos) {
			variables.push_back({ std::wstring(entry.substr(0, equals)), std::wstring(entry.substr(equals + 1)) });
		}
		// The clamp covers a last entry without its NUL: end is then the size of the view, and end
		// + 1 would lie past it.
		p_block.remove_prefix(std::min(end + 1, p_block.size()));
	}
	return variables;
}

// The first entry of that name keeps its spelling and takes the value; further ones are dropped.
void set_variable(std::vector<EnvironmentVariable> &r_variables, const EnvironmentVariable &p_setting) {
	auto found = std::find_if(r_variables.begin(), r_variables.end(),
			[&](const EnvironmentVariable &p_variable) { return same_name(p_variable.name, p_setting.name); });
	if (found == r_variables.end()) {
		r_variables.push_back(p_setting);
		return;
	}
	found->value = p_setting.value;
	r_variables.erase(std::remove_if(std::next(found), r_variables.end(),
							  [&](const EnvironmentVariable &p_variable) { return same_name(p_variable.name, p_setting.name); }),
			r_variables.end());
}

} // namespace

std::array<EnvironmentVariable, 5> portable_variables(const PortableLayout &p_layout) {
	return { {
			{ L"MIRN_PORTABLE_ROOT", p_layout.root },
			{ L"APPDATA", p_layout.root },
			{ L"LOCALAPPDATA", p_layout.cache },
			{ L"TEMP", p_layout.temp },
			{ L"TMP", p_layout.temp },
	} };
}

std::wstring build_environment_block(std::wstring_view p_inherited, std::span<const EnvironmentVariable> p_settings) {
	std::vector<EnvironmentVariable> variables = parse_block(p_inherited);
	for (const EnvironmentVariable &setting : p_settings) {
		set_variable(variables, setting);
	}
	// Inherited duplicates that no setting touched compare as equal, and the stable sort keeps
	// them in their inherited order.
	std::stable_sort(variables.begin(), variables.end(), [](const EnvironmentVariable &p_left, const EnvironmentVariable &p_right) {
		return compare_names(p_left.name, p_right.name) == CSTR_LESS_THAN;
	});

	std::wstring block;
	for (const EnvironmentVariable &variable : variables) {
		block += variable.name;
		block += L'=';
		block += variable.value;
		block += L'\0';
	}
	// The block must end in two NULs. With entries, the last one's own NUL is the first of the
	// pair; without them it is added here.
	if (variables.empty()) {
		block += L'\0';
	}
	block += L'\0';
	return block;
}

} // namespace mirn
