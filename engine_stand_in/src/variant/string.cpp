#include "godot_cpp/variant/string.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/variant/string_name.hpp"
#include "stand_in/engine_log.hpp"

namespace godot {

namespace {

constexpr char32_t REPLACEMENT_CHAR = 0xfffd;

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

bool is_surrogate(char32_t p_char) { return (p_char & 0xfffff800) == 0xd800; }

void report_invalid_encoding(const char *p_encoding) {
	stand_in::print_engine_message(std::string("Unicode parsing error, some characters were replaced with \xEF\xBF\xBD (U+FFFD): Invalid ") + p_encoding + " input.", false);
}

// One UTF-8 sequence starting at p_bytes[i]; answers the code point, or REPLACEMENT_CHAR for a
// malformed, overlong or out-of-range sequence (consuming one byte so decoding can resync).
char32_t decode_utf8_at(const unsigned char *p_bytes, int64_t p_length, int64_t &i) {
	const unsigned char lead = p_bytes[i++];
	if (lead < 0x80) {
		return lead;
	}
	int continuation;
	char32_t code;
	char32_t minimum;
	if ((lead & 0xe0) == 0xc0) {
		continuation = 1, code = lead & 0x1f, minimum = 0x80;
	} else if ((lead & 0xf0) == 0xe0) {
		continuation = 2, code = lead & 0x0f, minimum = 0x800;
	} else if ((lead & 0xf8) == 0xf0) {
		continuation = 3, code = lead & 0x07, minimum = 0x10000;
	} else {
		return REPLACEMENT_CHAR;
	}
	if (i + continuation > p_length) {
		return REPLACEMENT_CHAR;
	}
	for (int k = 0; k < continuation; k++) {
		if ((p_bytes[i + k] & 0xc0) != 0x80) {
			return REPLACEMENT_CHAR;
		}
		code = (code << 6) | (p_bytes[i + k] & 0x3f);
	}
	if (code < minimum || code > 0x10ffff || is_surrogate(code)) {
		return REPLACEMENT_CHAR;
	}
	i += continuation;
	return code;
}

void append_utf8(std::string &r_bytes, char32_t p_char) {
	if (p_char > 0x10ffff || is_surrogate(p_char)) {
		p_char = REPLACEMENT_CHAR;
	}
	if (p_char < 0x80) {
		r_bytes += char(p_char);
	} else if (p_char < 0x800) {
		r_bytes += char(0xc0 | (p_char >> 6));
		r_bytes += char(0x80 | (p_char & 0x3f));
	} else if (p_char < 0x10000) {
		r_bytes += char(0xe0 | (p_char >> 12));
		r_bytes += char(0x80 | ((p_char >> 6) & 0x3f));
		r_bytes += char(0x80 | (p_char & 0x3f));
	} else {
		r_bytes += char(0xf0 | (p_char >> 18));
		r_bytes += char(0x80 | ((p_char >> 12) & 0x3f));
		r_bytes += char(0x80 | ((p_char >> 6) & 0x3f));
		r_bytes += char(0x80 | (p_char & 0x3f));
	}
}

} // namespace

String::String(const char *p_latin1) {
	const int64_t length = measure(p_latin1);
	_data.resize(size_t(length));
	for (int64_t i = 0; i < length; i++) {
		_data[size_t(i)] = char32_t(static_cast<unsigned char>(p_latin1[i]));
	}
}

String::String(const wchar_t *p_wide) {
	const stand_in::crossing::EngineSide engine_side;
	if constexpr (sizeof(wchar_t) == 2) {
		*this = utf16(reinterpret_cast<const char16_t *>(p_wide));
	} else {
		*this = String(reinterpret_cast<const char32_t *>(p_wide));
	}
}

String::String(const char16_t *p_utf16) {
	const stand_in::crossing::EngineSide engine_side;
	*this = utf16(p_utf16);
}

String::String(const char32_t *p_utf32) :
		_data(p_utf32 ? p_utf32 : U"") {}

String::String(const char32_t *p_utf32, int64_t p_length) :
		_data(p_utf32, size_t(p_length)) {}

String::String(const StringName &p_name) :
		String(p_name.text()) {}

String String::utf8(const char *p_utf8, int64_t p_length) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	if (p_length < 0) {
		p_length = measure(p_utf8);
	}
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(p_utf8);
	std::u32string decoded;
	decoded.reserve(size_t(p_length));
	bool valid = true;
	for (int64_t i = 0; i < p_length;) {
		const char32_t code = decode_utf8_at(bytes, p_length, i);
		valid = valid && code != REPLACEMENT_CHAR;
		decoded += code;
	}
	if (!valid) {
		report_invalid_encoding("UTF-8");
	}
	return String(std::move(decoded));
}

String String::utf16(const char16_t *p_utf16, int64_t p_length) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	if (p_length < 0) {
		p_length = measure(p_utf16);
	}
	std::u32string decoded;
	decoded.reserve(size_t(p_length));
	bool valid = true;
	for (int64_t i = 0; i < p_length; i++) {
		const char32_t unit = p_utf16[i];
		const bool high = (unit & 0xfc00) == 0xd800;
		if (high && i + 1 < p_length && (p_utf16[i + 1] & 0xfc00) == 0xdc00) {
			decoded += 0x10000 + ((unit - 0xd800) << 10) + (char32_t(p_utf16[i + 1]) - 0xdc00);
			i++;
		} else if (is_surrogate(unit)) {
			decoded += REPLACEMENT_CHAR;
			valid = false;
		} else {
			decoded += unit;
		}
	}
	if (!valid) {
		report_invalid_encoding("UTF-16");
	}
	return String(std::move(decoded));
}

CharString String::utf8() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	std::string bytes;
	bytes.reserve(_data.size());
	for (char32_t c : _data) {
		append_utf8(bytes, c);
	}
	return CharString(std::move(bytes));
}

CharString String::ascii() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	std::string bytes;
	bytes.reserve(_data.size());
	for (char32_t c : _data) {
		bytes += c < 0x80 ? char(c) : '?';
	}
	return CharString(std::move(bytes));
}

Char16String String::utf16() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	std::u16string units;
	units.reserve(_data.size());
	for (char32_t c : _data) {
		if (c > 0x10ffff || is_surrogate(c)) {
			c = REPLACEMENT_CHAR;
		}
		if (c < 0x10000) {
			units += char16_t(c);
		} else {
			units += char16_t(0xd800 + ((c - 0x10000) >> 10));
			units += char16_t(0xdc00 + ((c - 0x10000) & 0x3ff));
		}
	}
	return Char16String(std::move(units));
}

Char32String String::utf32() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	return Char32String(_data);
}

CharWideString String::wide_string() const {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::BUILTIN_METHOD, 2); // the length, then the text
	std::wstring units;
	if constexpr (sizeof(wchar_t) == 2) {
		const Char16String narrow = utf16();
		units.assign(narrow.get_data(), narrow.get_data() + narrow.length());
	} else {
		units.assign(_data.begin(), _data.end());
	}
	return CharWideString(std::move(units));
}

// godot-cpp compares with a String made of the text (made and freed: two lifetime calls).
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

String &String::operator+=(char32_t p_char) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	_data += p_char;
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
