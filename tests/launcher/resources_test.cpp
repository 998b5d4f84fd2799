// MirnOstrel.exe's resources: one icon group of seven 32-bit PNG images, the version block, no manifest.

#include "launcher_driver.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Maps the built launcher as a data file and checks the resources stored in it, without running
// any of its code. The fixture opens the module before each test and frees it afterwards, and the
// lookups go through that one handle. The icon test goes from the group directory to the images it
// names by id and reads their PNG headers. The version test has parse_node turn the flat block
// into a tree, then collects the strings and the translation from it. Resource bytes are copied
// out of the mapping, so the vectors do not depend on the module staying loaded.
class launcher_resources : public testing::Test {
protected:
	void SetUp() override {
		module = LoadLibraryExW(launcher_test::built_launcher().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
		// A fatal failure here makes GoogleTest skip the test body but still call TearDown, which
		// is why TearDown checks for null.
		ASSERT_NE(module, nullptr) << GetLastError();
	}
	void TearDown() override {
		if (module != nullptr) {
			FreeLibrary(module);
		}
	}

	// A resource that is not found comes back as an empty vector, so callers check the size before
	// they read any offset.
	std::vector<std::uint8_t> resource(const wchar_t *p_type, WORD p_id) const {
		const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(p_id), p_type);
		if (found == nullptr) {
			return {};
		}
		const auto *data = static_cast<const std::uint8_t *>(LockResource(LoadResource(module, found)));
		return std::vector<std::uint8_t>(data, data + SizeofResource(module, found));
	}

	HMODULE module = nullptr;
};

// Resource types are either small integers or names. Names are stored as 0, which is not in the
// expected set, so a type with a name fails the test too.
BOOL CALLBACK collect_type(HMODULE, LPWSTR p_type, LONG_PTR p_types) {
	reinterpret_cast<std::set<ULONG_PTR> *>(p_types)->insert(IS_INTRESOURCE(p_type) ? reinterpret_cast<ULONG_PTR>(p_type) : 0);
	return TRUE;
}

// PNG stores its integers with the highest byte first: 00 00 01 00 gives 256. The casts come
// before the shifts because a byte would otherwise be shifted as a signed int.
std::uint32_t big_endian(const std::uint8_t *p_bytes) {
	return (std::uint32_t(p_bytes[0]) << 24) | (std::uint32_t(p_bytes[1]) << 16) | (std::uint32_t(p_bytes[2]) << 8) | p_bytes[3];
}

TEST_F(launcher_resources, only_icons_and_the_version_block) {
	std::set<ULONG_PTR> types;
	// The result arrives only through the set; if the enumeration fails, the set stays empty and
	// the comparison below fails.
	EnumResourceTypesW(module, collect_type, reinterpret_cast<LONG_PTR>(&types));
	const std::set<ULONG_PTR> expected = { 3 /* RT_ICON */, 14 /* RT_GROUP_ICON */, 16 /* RT_VERSION */ };
	EXPECT_EQ(types, expected) << "no manifest (24) and nothing else";
}

#pragma pack(push, 2)
// An entry takes 14 bytes in the resource. With default packing the DWORD member would pad the
// struct to 16, and the entries after the first would be read from wrong offsets.
struct GroupIconEntry {
	BYTE width;
	BYTE height;
	BYTE colour_count;
	BYTE reserved;
	WORD planes;
	WORD bit_count;
	DWORD bytes;
	WORD id;
};
#pragma pack(pop)

TEST_F(launcher_resources, icon_group_of_seven_32_bit_png_images) {
	const std::vector<std::uint8_t> group = resource(MAKEINTRESOURCEW(14), 1);
	ASSERT_GE(group.size(), 6u);
	WORD count = 0;
	// The group starts with three WORDs (reserved, type, count), so the count is at offset 4 and
	// the entries begin at 6.
	std::memcpy(&count, group.data() + 4, 2);
	ASSERT_EQ(count, 7);
	ASSERT_EQ(group.size(), 6u + 7u * sizeof(GroupIconEntry));

	std::vector<std::uint32_t> sizes;
	for (WORD i = 0; i < count; ++i) {
		GroupIconEntry entry;
		std::memcpy(&entry, group.data() + 6 + i * sizeof(GroupIconEntry), sizeof(entry));
		EXPECT_EQ(entry.planes, 1);
		EXPECT_EQ(entry.bit_count, 32);
		const std::vector<std::uint8_t> image = resource(MAKEINTRESOURCEW(3), entry.id);
		ASSERT_EQ(image.size(), entry.bytes);
		// 33 bytes are the 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4
		// CRC), so the header reads below stay inside the image.
		ASSERT_GE(image.size(), 33u);
		EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0) << "image " << i << " is not a PNG";
		// The IHDR data starts at 16, after signature, chunk length and chunk type: width at 16,
		// height at 20, bit depth at 24, colour type at 25.
		const std::uint32_t width = big_endian(image.data() + 16);
		EXPECT_EQ(big_endian(image.data() + 20), width);
		EXPECT_EQ(image[24], 8) << "8 bits per channel";
		EXPECT_EQ(image[25], 6) << "RGBA";
		// The entry's width is a single byte, so 256 does not fit and is written as 0.
		EXPECT_EQ(entry.width, width == 256 ? 0 : width);
		sizes.push_back(width);
	}
	EXPECT_EQ(sizes, (std::vector<std::uint32_t>{ 16, 24, 32, 48, 64, 128, 256 }));
}

// One node of the version block: its key, its value bytes and its children.
struct VersionNode {
	std::wstring key;
	std::vector<std::uint8_t> value;
	bool text = false;
	std::vector<VersionNode> children;
};

// Rounds up to the next multiple of 4: 38 becomes 40, and 40 stays 40.
std::size_t align4(std::size_t p_offset) {
	return (p_offset + 3) & ~std::size_t(3);
}

// Reads one node and, by recursion, its children. Offsets count from the node's own start, which
// works because children begin on 4-byte boundaries. The six header bytes are read
// unconditionally, so p_size must be at least 6; the child loop checks this before it recurses.
VersionNode parse_node(const std::uint8_t *p_data, std::size_t p_size) {
	VersionNode node;
	WORD length = 0, value_length = 0, type = 0;
	std::memcpy(&length, p_data, 2);
	std::memcpy(&value_length, p_data + 2, 2);
	std::memcpy(&type, p_data + 4, 2);
	length = static_cast<WORD>(std::min<std::size_t>(length, p_size));
	std::size_t at = 6;
	while (at + 1 < length && (p_data[at] | p_data[at + 1]) != 0) {
		node.key += static_cast<wchar_t>(p_data[at] | (p_data[at + 1] << 8));
		at += 2;
	}
	// Steps over the key's NUL and the padding. For VS_VERSION_INFO the 15 characters end at 36,
	// the NUL at 38, and the value starts at 40.
	at = align4(at + 2);
	node.text = type == 1;
	// The length field counts UTF-16 units for text values and bytes for binary ones.
	const std::size_t value_bytes = node.text ? value_length * 2u : value_length;
	node.value.assign(p_data + at, p_data + std::min<std::size_t>(at + value_bytes, length));
	at = align4(at + value_bytes);
	while (at + 6 <= length) {
		WORD child_length = 0;
		std::memcpy(&child_length, p_data + at, 2);
		// A zero length would leave the offset where it is and the loop would not end.
		if (child_length == 0) {
			break;
		}
		node.children.push_back(parse_node(p_data + at, length - at));
		at = align4(at + child_length);
	}
	return node;
}

// The stored length may include the terminating NUL, so NULs at the end are dropped before the
// text is compared.
std::wstring text_of(const VersionNode &p_node) {
	std::wstring text(reinterpret_cast<const wchar_t *>(p_node.value.data()), p_node.value.size() / 2);
	while (!text.empty() && text.back() == L'\0') {
		text.pop_back();
	}
	return text;
}

TEST_F(launcher_resources, version_block) {
	const std::vector<std::uint8_t> block = resource(MAKEINTRESOURCEW(16), 1);
	ASSERT_FALSE(block.empty());
	const VersionNode root = parse_node(block.data(), block.size());
	EXPECT_EQ(root.key, L"VS_VERSION_INFO");

	VS_FIXEDFILEINFO fixed{};
	ASSERT_EQ(root.value.size(), sizeof(fixed));
	std::memcpy(&fixed, root.value.data(), sizeof(fixed));
	EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
	EXPECT_EQ(fixed.dwFileVersionMS, 0x00000003u); // 0.3
	EXPECT_EQ(fixed.dwFileVersionLS, 0u); // .0.0
	EXPECT_EQ(fixed.dwProductVersionMS, 0x00000003u);
	EXPECT_EQ(fixed.dwProductVersionLS, 0u);
	EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

	std::map<std::wstring, std::wstring> strings;
	std::vector<std::wstring> tables;
	std::vector<std::uint8_t> translation;
	for (const VersionNode &child : root.children) {
		if (child.key == L"StringFileInfo") {
			for (const VersionNode &table : child.children) {
				tables.push_back(table.key);
				for (const VersionNode &value : table.children) {
					strings[value.key] = text_of(value);
				}
			}
		} else if (child.key == L"VarFileInfo") {
			ASSERT_EQ(child.children.size(), 1u);
			EXPECT_EQ(child.children[0].key, L"Translation");
			translation = child.children[0].value;
		}
	}
	// The table key spells language 0409 and code page 04B0 in hex, the same pair that the
	// translation holds as two little-endian WORDs.
	EXPECT_EQ(tables, std::vector<std::wstring>{ L"040904B0" });
	const std::map<std::wstring, std::wstring> expected = {
		{ L"CompanyName", L"Mirn Ostrel" },
		{ L"FileDescription", L"Mirn Ostrel portable launcher" },
		{ L"FileVersion", L"0.3.0" },
		{ L"OriginalFilename", L"MirnOstrel.exe" },
		{ L"ProductName", L"Mirn Ostrel" },
		{ L"ProductVersion", L"0.3.0" },
	};
	EXPECT_EQ(strings, expected);
	// US English (0x0409) with code page 1200 (0x04B0).
	EXPECT_EQ(translation, (std::vector<std::uint8_t>{ 0x09, 0x04, 0xB0, 0x04 }));
}

} // namespace
