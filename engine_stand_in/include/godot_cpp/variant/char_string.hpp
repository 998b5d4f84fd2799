#pragma once

// Encoded copies of a String: CharString holds UTF-8 (or Latin-1) bytes, Char16String UTF-16
// units. Both are always NUL-terminated; length() does not count the terminator.

#include <cstdint>
#include <string>

namespace godot {

template <typename T>
class CharStringT {
	std::basic_string<T> _data;

public:
	CharStringT() = default;
	explicit CharStringT(std::basic_string<T> p_data) :
			_data(std::move(p_data)) {}

	const T *get_data() const { return _data.c_str(); }
	const T *ptr() const { return _data.c_str(); }
	T *ptrw() { return _data.data(); }
	int64_t length() const { return int64_t(_data.size()); }
	int64_t size() const { return _data.empty() ? 0 : int64_t(_data.size()) + 1; }

	const T &operator[](int64_t p_index) const { return _data[size_t(p_index)]; }
	bool operator==(const CharStringT &p_other) const { return _data == p_other._data; }
	bool operator!=(const CharStringT &p_other) const { return _data != p_other._data; }
	bool operator<(const CharStringT &p_other) const { return _data < p_other._data; }
};

using CharString = CharStringT<char>;
using Char16String = CharStringT<char16_t>;
using Char32String = CharStringT<char32_t>;
using CharWideString = CharStringT<wchar_t>;

} // namespace godot
