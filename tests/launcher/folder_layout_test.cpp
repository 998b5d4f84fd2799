// Paths of the portable folder.

#include "folder_layout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The separator is added only when the base does not already end in one, and either slash counts.
// Slashes inside the two parts are left as given, so mixed paths are expected.
TEST(launcher_folder_layout, appends_with_one_separator) {
	EXPECT_EQ(mirn::append_path(L"E:\\Games", L"Data"), L"E:\\Games\\Data");
	EXPECT_EQ(mirn::append_path(L"E:\\", L"Data"), L"E:\\Data");
	EXPECT_EQ(mirn::append_path(L"E:/Games/", L"Data"), L"E:/Games/Data");
	EXPECT_EQ(mirn::append_path(L"E:\\Games", L"Data/logs/player.log"), L"E:\\Games\\Data/logs/player.log");
}

TEST(launcher_folder_layout, parent_of_the_executable_path) {
	// An empty parent means that the path has no folder to give: a bare file name, a root itself
	// or nothing at all. A drive or share root keeps its trailing backslash, because "E:" alone
	// would mean the current folder on that drive.
	const struct {
		const wchar_t *path;
		std::optional<std::wstring> parent;
	} cases[] = {
		{ L"E:\\Games\\Play\\MirnOstrel.exe", L"E:\\Games\\Play" },
		{ L"E:\\MirnOstrel.exe", L"E:\\" },
		{ L"\\\\?\\E:\\Games\\MirnOstrel.exe", L"\\\\?\\E:\\Games" },
		{ L"\\\\?\\E:\\MirnOstrel.exe", L"\\\\?\\E:\\" },
		{ L"\\\\server\\share\\Mirn\\MirnOstrel.exe", L"\\\\server\\share\\Mirn" },
		{ L"\\\\server\\share\\MirnOstrel.exe", L"\\\\server\\share\\" },
		{ L"\\\\?\\UNC\\server\\share\\MirnOstrel.exe", L"\\\\?\\UNC\\server\\share\\" },
		{ L"\\MirnOstrel.exe", L"\\" },
		{ L"E:/Games/MirnOstrel.exe", L"E:/Games" },
		{ L"MirnOstrel.exe", std::nullopt },
		{ L"E:\\", std::nullopt },
		{ L"\\\\server\\share\\", std::nullopt },
		{ L"", std::nullopt },
	};
	for (const auto &c : cases) {
		// All cases share this line, so the path is printed to tell which one failed.
		EXPECT_EQ(mirn::parent_folder(c.path), c.parent) << testing::PrintToString(std::wstring(c.path));
	}
}

TEST(launcher_folder_layout, layout_under_the_root) {
	const mirn::PortableLayout layout = mirn::portable_layout(L"E:\\Games\\Play");
	EXPECT_EQ(layout.root, L"E:\\Games\\Play");
	EXPECT_EQ(layout.data, L"E:\\Games\\Play\\Data");
	EXPECT_EQ(layout.logs, L"E:\\Games\\Play\\Data\\logs");
	EXPECT_EQ(layout.temp, L"E:\\Games\\Play\\Data\\Temp");
	EXPECT_EQ(layout.cache, L"E:\\Games\\Play\\Data\\Cache");
	EXPECT_EQ(layout.engine, L"E:\\Games\\Play\\bin\\MirnOstrelEngine.exe");
	// The relative part "Data/logs/player.log" is appended as it stands, which leaves forward
	// slashes after the root.
	EXPECT_EQ(layout.log_file, L"E:\\Games\\Play\\Data/logs/player.log");
}

TEST(launcher_folder_layout, layout_under_a_drive_root) {
	const mirn::PortableLayout layout = mirn::portable_layout(L"E:\\");
	// The root already ends in a backslash, so none is doubled.
	EXPECT_EQ(layout.data, L"E:\\Data");
	EXPECT_EQ(layout.engine, L"E:\\bin\\MirnOstrelEngine.exe");
	EXPECT_EQ(layout.log_file, L"E:\\Data/logs/player.log");
}

TEST(launcher_folder_layout, probe_names) {
	EXPECT_EQ(mirn::probe_file_name(4120, 0), L".ostrel-4120-0.write-check");
	EXPECT_EQ(mirn::probe_file_name(7, 127), L".ostrel-7-127.write-check");
	// The largest 32-bit process id; formatted as a signed number it would come out as -1.
	EXPECT_EQ(mirn::probe_file_name(4294967295u, 10), L".ostrel-4294967295-10.write-check");
}

} // namespace
