#include "godot_cpp/variant/string.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/variant/string_name.hpp"

namespace godot {

namespace {

template <typename T>
int64_t measure(const T *p_text) {
	int64_t length = 0;
	if (p_text) {
		while (p_text[length] != 0) {
			length++;
		}
	}
	return length;
}

} // namespace

String::String(const char *p_latin1) {
	const int64_t length = measure(p_latin1);
	_data.resize(size_t(length));
	for (int64_t i = 0; i < length; i++) {
		_data[size_t(i)] = char32_t(static_cast<unsigned char>(p_latin1[i]));
	}
}

String::String(const StringName &p_name) :
		String(p_name.text()) {}

bool String::operator==(const char *p_latin1) const {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME, 2);
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const int64_t length = measure(p_latin1);
	if (length != this->length()) {
		return false;
	}
	for (int64_t i = 0; i < length; i++) {
		if (_data[size_t(i)] != char32_t(static_cast<unsigned char>(p_latin1[i]))) {
			return false;
		}
	}
	return true;
}

String &String::operator+=(const String &p_other) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	_data += p_other._data;
	return *this;
}

int64_t String::find(const String &p_what, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (p_from < 0 || p_what.is_empty() || p_from >= length()) {
		return -1;
	}
	const size_t at = _data.find(p_what._data, size_t(p_from));
	return at == std::u32string::npos ? -1 : int64_t(at);
}

int64_t String::find_char(char32_t p_char, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (p_from < 0 || p_from >= length()) {
		return -1;
	}
	const size_t at = _data.find(p_char, size_t(p_from));
	return at == std::u32string::npos ? -1 : int64_t(at);
}

// A negative p_from, or one past the last possible start, searches from the last possible start.
int64_t String::rfind(const String &p_what, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const int64_t last_start = length() - p_what.length();
	if (p_what.is_empty() || last_start < 0) {
		return -1;
	}
	const int64_t start = (p_from < 0 || p_from > last_start) ? last_start : p_from;
	const size_t at = _data.rfind(p_what._data, size_t(start));
	return at == std::u32string::npos ? -1 : int64_t(at);
}

int64_t String::rfind_char(char32_t p_char, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return rfind(chr(p_char), p_from);
}

bool String::begins_with(const String &p_prefix) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return p_prefix._data.size() <= _data.size() && _data.compare(0, p_prefix._data.size(), p_prefix._data) == 0;
}

bool String::ends_with(const String &p_suffix) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return p_suffix._data.size() <= _data.size() &&
			_data.compare(_data.size() - p_suffix._data.size(), p_suffix._data.size(), p_suffix._data) == 0;
}

String String::substr(int64_t p_from, int64_t p_length) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	if (p_length == -1) {
		p_length = length() - p_from;
	}
	if (p_from < 0 || p_from >= length() || p_length <= 0) {
		return String();
	}
	return String(_data.substr(size_t(p_from), size_t(p_length)));
}

String String::replace(const String &p_what, const String &p_with) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	if (p_what.is_empty()) {
		return *this;
	}
	std::u32string result;
	size_t from = 0;
	for (size_t at = _data.find(p_what._data); at != std::u32string::npos; at = _data.find(p_what._data, from)) {
		result.append(_data, from, at - from);
		result += p_with._data;
		from = at + p_what._data.size();
	}
	result.append(_data, from, std::u32string::npos);
	return String(std::move(result));
}

String String::c_escape() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	String escaped = replace("\\", "\\\\");
	static const char *const pairs[][2] = { { "\a", "\\a" }, { "\b", "\\b" }, { "\f", "\\f" }, { "\n", "\\n" },
		{ "\r", "\\r" }, { "\t", "\\t" }, { "\v", "\\v" }, { "'", "\\'" }, { "\"", "\\\"" } };
	for (const auto &pair : pairs) {
		escaped = escaped.replace(pair[0], pair[1]);
	}
	return escaped;
}

// djb2 over the code points, as the engine hashes its strings.
uint32_t String::hash() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	uint32_t hash = 5381;
	for (char32_t c : _data) {
		hash = ((hash << 5) + hash) + uint32_t(c);
	}
	return hash;
}

// As godot-cpp's: compositions of the String-made-of-it and the String operator.
String operator+(const char *p_latin1, const String &p_string) {
	return String(p_latin1) + p_string;
}

String operator+(char32_t p_char, const String &p_string) {
	return String::chr(p_char) + p_string;
}

bool operator==(const char *p_latin1, const String &p_string) {
	return p_string == p_latin1;
}

bool operator!=(const char *p_latin1, const String &p_string) {
	return !(p_string == p_latin1);
}

} // namespace godot
