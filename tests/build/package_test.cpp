// The package folder as the game project and the player get it: the add-on's manifests read as the
// engine reads a .gdextension file, the files they name, the entries those libraries export.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <variant>

namespace {

// The build passes a Unix path; Wine shows the Unix root as drive Z:.
std::filesystem::path package_folder() {
	std::string path = "Z:" OSTREL_TEST_PACKAGE_DIR;
	for (char &c : path) {
		c = c == '/' ? '\\' : c;
	}
	return path;
}

using ConfigValue = std::variant<std::string, bool>;
using ConfigFile = std::map<std::string, std::map<std::string, ConfigValue>>;

std::string trimmed(const std::string &p_text) {
	const std::size_t first = p_text.find_first_not_of(" \t\r");
	const std::size_t last = p_text.find_last_not_of(" \t\r");
	return first == std::string::npos ? std::string() : p_text.substr(first, last - first + 1);
}

// The subset of the engine's config format that a .gdextension file uses: "[section]" headers,
// "key = value" with a quoted string or a boolean, ";" comments. Anything else is refused, so a
// manifest the engine would misread fails here. A key before any section is refused too.
std::optional<ConfigFile> read_config(const std::filesystem::path &p_file) {
	std::ifstream in(p_file);
	if (!in) {
		return std::nullopt;
	}
	ConfigFile config;
	std::string section;
	for (std::string line; std::getline(in, line);) {
		line = trimmed(line);
		if (line.empty() || line[0] == ';') {
			continue;
		}
		if (line.front() == '[') {
			if (line.back() != ']' || line.size() < 3) {
				return std::nullopt;
			}
			section = line.substr(1, line.size() - 2);
			config[section];
			continue;
		}
		const std::size_t equals = line.find('=');
		if (section.empty() || equals == std::string::npos) {
			return std::nullopt;
		}
		const std::string key = trimmed(line.substr(0, equals));
		const std::string value = trimmed(line.substr(equals + 1));
		if (key.empty() || config[section].count(key) != 0) {
			return std::nullopt;
		}
		if (value == "true" || value == "false") {
			config[section][key] = value == "true";
		} else if (value.size() >= 2 && value.front() == '"' && value.back() == '"' && value.find_first_of("\"\\", 1) == value.size() - 1) {
			config[section][key] = value.substr(1, value.size() - 2);
		} else {
			return std::nullopt;
		}
	}
	return config;
}

struct Addon {
	const char *name;
	const char *manifest;
	const char *entry;
	const char *library;
};

const Addon addons[] = {
	{ "collision", "ostrel_collision_server.gdextension", "ostrel_collision_init", "ostrel_collision_server.dll" },
	{ "materials", "ostrel_materials_prop_owned.gdextension", "ostrel_materials_init", "ostrel_materials_prop_owned.dll" },
};

void PrintTo(const Addon &p_addon, std::ostream *r_out) {
	*r_out << p_addon.manifest;
}

class package : public testing::TestWithParam<Addon> {};

TEST_P(package, manifest_names_the_library_and_its_entry) {
	const Addon addon = GetParam();
	const std::filesystem::path addon_folder = package_folder() / "addons" / "ostrel";
	const std::optional<ConfigFile> config = read_config(addon_folder / addon.manifest);
	ASSERT_TRUE(config.has_value()) << addon.manifest << " does not read as a config file";

	const ConfigFile expected = {
		{ "configuration",
				{ { "entry_symbol", std::string(addon.entry) },
						{ "compatibility_minimum", std::string("4.7") },
						{ "reloadable", false } } },
		{ "libraries", { { "windows.x86_64", "res://addons/ostrel/bin/" + std::string(addon.library) } } },
	};
	EXPECT_EQ(*config, expected);

	// res:// is the game project's folder, where the add-on folder goes as it stands here.
	const std::filesystem::path library = addon_folder / "bin" / addon.library;
	ASSERT_TRUE(std::filesystem::is_regular_file(library)) << library;
	const HMODULE module = LoadLibraryW(library.wstring().c_str());
	ASSERT_NE(module, nullptr) << GetLastError();
	EXPECT_NE(reinterpret_cast<void *>(GetProcAddress(module, addon.entry)), nullptr) << addon.entry;
	FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(addons, package, testing::ValuesIn(addons), [](const testing::TestParamInfo<Addon> &p_info) {
	return std::string(p_info.param.name);
});

TEST(package_layout, holds_what_ships_and_nothing_else) {
	std::set<std::string> files;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(package_folder())) {
		if (entry.is_regular_file()) {
			files.insert(std::filesystem::relative(entry.path(), package_folder()).generic_string());
		}
	}
	const std::set<std::string> expected = {
		"MirnOstrel.exe",
		"addons/ostrel/ostrel_collision_server.gdextension",
		"addons/ostrel/ostrel_materials_prop_owned.gdextension",
		"addons/ostrel/bin/ostrel_collision_server.dll",
		"addons/ostrel/bin/ostrel_materials_prop_owned.dll",
	};
	EXPECT_EQ(files, expected);
}

TEST(package_layout, a_stand_in_build_says_so_in_every_manifest) {
	for (const Addon &addon : addons) {
		std::ifstream in(package_folder() / "addons" / "ostrel" / addon.manifest);
		std::stringstream text;
		text << in.rdbuf();
		EXPECT_EQ(text.str().rfind("; TEST BUILD:", 0), 0u) << addon.manifest;
	}
	EXPECT_EQ(package_folder().filename().string(), "MirnOstrel-test-build");
}

} // namespace
