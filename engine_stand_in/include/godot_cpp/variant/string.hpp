#pragma once

// The engine's String: a sequence of UTF-32 code points. Unlike a C string it may hold U+0000
// anywhere, and length() counts every code point, embedded NULs included. Copies share their code
// points until one of them is written, as the engine's copy-on-write buffer does.

#include "godot_cpp/variant/char_string.hpp"
#include "stand_in/engine_calls.hpp"
#include "stand_in/shared_code_points.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace godot {

class NodePath;
class StringName;

class String {
	[[no_unique_address]] stand_in::crossing::CountedLifetime _lifetime;
	stand_in::SharedCodePoints _data;

	explicit String(stand_in::SharedCodePoints p_data) :
			_data(std::move(p_data)) {}

public:
	String() = default;
	String(const char *p_latin1);
	String(const wchar_t *p_wide);
	String(const char16_t *p_utf16);
	String(const char32_t *p_utf32);
	String(const StringName &p_name);
	String(const NodePath &p_path);
	// The stand-in's own: code points taken as they are, U+0000 and surrogates included, as a
	// write through ptrw() would leave them.
	explicit String(std::u32string_view p_code_points) :
			_data(p_code_points) {}

	// Decoding constructors. They stop at the first NUL, whatever the length; -1 measures it.
	// UTF-8 and UTF-16 skip a BOM at the start.
	static String utf8(const char *p_utf8, int64_t p_length = -1);
	static String utf16(const char16_t *p_utf16, int64_t p_length = -1);
	static String chr(char32_t p_char);
	static String num(double p_number, int p_decimals = -1);
	static String num_real(double p_number, bool p_trailing = true);
	static String num_real(float p_number, bool p_trailing = true);
	static String num_int64(int64_t p_number, int p_base = 10, bool p_capitalize_hex = false);
	static String num_uint64(uint64_t p_number, int p_base = 10, bool p_capitalize_hex = false);

	// Encoded copies.
	CharString utf8() const;
	CharString ascii() const;
	Char16String utf16() const;
	Char32String utf32() const;
	CharWideString wide_string() const;

	int64_t length() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return int64_t(_data.size()); }
	bool is_empty() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.empty(); }
	// Element access is an engine call each time (string_operator_index); reading or writing
	// through the pointer it answers is free.
	const char32_t *ptr() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.c_str(); }
	const char32_t *get_data() const { return _data.c_str(); }
	char32_t *ptrw() { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.write(); }
	// The stand-in's own: a copy of the code points.
	std::u32string code_points() const { return std::u32string(_data.view()); }
	// The stand-in's own: whether the two hold one buffer.
	bool shares_code_points_with(const String &p_other) const { return _data.shares_with(p_other._data); }

	const char32_t &operator[](int64_t p_index) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.c_str()[p_index]; }
	char32_t &operator[](int64_t p_index) { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.write()[p_index]; }

	bool operator==(const String &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.view() == p_other._data.view(); }
	bool operator!=(const String &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.view() != p_other._data.view(); }
	bool operator==(const char *p_latin1) const;
	bool operator!=(const char *p_latin1) const { return !(*this == p_latin1); }
	bool operator==(const char32_t *p_utf32) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.view() == std::u32string_view(p_utf32); }
	bool operator!=(const char32_t *p_utf32) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.view() != std::u32string_view(p_utf32); }
	bool operator<(const String &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _data.view() < p_other._data.view(); }

	String operator+(const String &p_other) const { GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD); return String(stand_in::SharedCodePoints::joined(_data.view(), p_other._data.view())); }
	// godot-cpp makes a String of the text or character, then adds it.
	String operator+(const char *p_latin1) const { return *this + String(p_latin1); }
	String operator+(char32_t p_char) const { return *this + chr(p_char); }
	String &operator+=(const String &p_other);
	String &operator+=(const char *p_latin1) { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return *this += String(p_latin1); }
	String &operator+=(char32_t p_char);

	// Searching. Every position is a code-point index; -1 means not found.
	int64_t find(const String &p_what, int64_t p_from = 0) const;
	int64_t find_char(char32_t p_char, int64_t p_from = 0) const;
	int64_t rfind(const String &p_what, int64_t p_from = -1) const;
	int64_t rfind_char(char32_t p_char, int64_t p_from = -1) const;
	bool begins_with(const String &p_prefix) const;
	bool ends_with(const String &p_suffix) const;
	bool contains(const String &p_what) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return find(p_what) != -1; }

	String substr(int64_t p_from, int64_t p_length = -1) const;
	String replace(const String &p_what, const String &p_with) const;
	String to_upper() const;
	String to_lower() const;
	String c_escape() const;
	String quote(const String &p_quote = "\"") const { GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD); return p_quote + *this + p_quote; }

	int64_t to_int() const;
	double to_float() const;

	// Paths, with the engine's own rules for drives, shares and separators.
	bool is_absolute_path() const;
	bool is_relative_path() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return !is_absolute_path(); }
	bool is_network_share_path() const;
	String simplify_path() const;
	String get_file() const;
	String get_base_dir() const;
	String path_join(const String &p_file) const;

	uint32_t hash() const;
};

String operator+(const char *p_latin1, const String &p_string);
String operator+(char32_t p_char, const String &p_string);
bool operator==(const char *p_latin1, const String &p_string);
bool operator!=(const char *p_latin1, const String &p_string);

String itos(int64_t p_value);
String uitos(uint64_t p_value);
String rtos(double p_value);

} // namespace godot

template <>
struct std::hash<godot::String> {
	size_t operator()(const godot::String &p_string) const { return p_string.hash(); }
};
