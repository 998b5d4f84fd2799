/*
 * Builds, compares, searches and rewrites text held as 32-bit code points in _data. Searches run
 * on views of that storage and turn "not found" into -1, while substr(), replace() and c_escape()
 * return a new String and leave this one unchanged. Narrow text is read as Latin-1, one byte to
 * one code point, not as UTF-8.
 */
#include "godot_cpp/variant/string.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/variant/string_name.hpp"

namespace godot {

namespace {

// Counts units up to the terminating zero; a null pointer counts as empty text.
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
	// For length 0 this returns the shared empty text, which must not be written; the loop then
	// does not run.
	char32_t *code_points = _data.resize(size_t(length));
	for (int64_t i = 0; i < length; i++) {
		// char may be signed: without the cast, byte 0xE9 could become 0xFFFFFFE9 instead of
		// U+00E9.
		code_points[i] = char32_t(static_cast<unsigned char>(p_latin1[i]));
	}
}

String::String(const StringName &p_name) :
		String(p_name.text()) {}

bool String::operator==(const char *p_latin1) const {
	// p_latin1 is compared in place without building a String, yet two lifetime calls are counted
	// besides the comparison.
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME, 2);
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const int64_t length = measure(p_latin1);
	if (length != this->length()) {
		return false;
	}
	for (int64_t i = 0; i < length; i++) {
		if (get_data()[i] != char32_t(static_cast<unsigned char>(p_latin1[i]))) {
			return false;
		}
	}
	return true;
}

String &String::operator+=(const String &p_other) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	_data.append(p_other._data.view());
	return *this;
}

int64_t String::find(const String &p_what, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// An empty p_what is answered here because the view's own find() would report a match at
	// p_from.
	if (p_from < 0 || p_what.is_empty() || p_from >= length()) {
		return -1;
	}
	const size_t at = _data.view().find(p_what._data.view(), size_t(p_from));
	return at == std::u32string_view::npos ? -1 : int64_t(at);
}

int64_t String::find_char(char32_t p_char, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (p_from < 0 || p_from >= length()) {
		return -1;
	}
	const size_t at = _data.view().find(p_char, size_t(p_from));
	return at == std::u32string_view::npos ? -1 : int64_t(at);
}

// A negative p_from, or one past the last possible start, searches from the last possible start.
int64_t String::rfind(const String &p_what, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// In "hello", a one-character search can start at 4 at most, so a p_from of -1 becomes 4 and
	// "l" is found at 3. A p_what longer than the text makes this negative.
	const int64_t last_start = length() - p_what.length();
	if (p_what.is_empty() || last_start < 0) {
		return -1;
	}
	const int64_t start = (p_from < 0 || p_from > last_start) ? last_start : p_from;
	const size_t at = _data.view().rfind(p_what._data.view(), size_t(start));
	return at == std::u32string_view::npos ? -1 : int64_t(at);
}

int64_t String::rfind_char(char32_t p_char, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// chr() turns NUL, surrogates and values past U+10FFFF into U+FFFD, so those search for U+FFFD
	// here, while find_char() looks for the value as given.
	return rfind(chr(p_char), p_from);
}

bool String::begins_with(const String &p_prefix) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _data.view().starts_with(p_prefix._data.view());
}

bool String::ends_with(const String &p_suffix) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _data.view().ends_with(p_suffix._data.view());
}

String String::substr(int64_t p_from, int64_t p_length) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	// -1 means up to the end: from 2 in "hello" the length becomes 3, giving "llo".
	if (p_length == -1) {
		p_length = length() - p_from;
	}
	// The view's substr() throws for a start past the end, so bad starts are stopped here. A
	// length that is too long is cut at the end by substr() itself.
	if (p_from < 0 || p_from >= length() || p_length <= 0) {
		return String();
	}
	return String(_data.view().substr(size_t(p_from), size_t(p_length)));
}

String String::replace(const String &p_what, const String &p_with) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	// An empty p_what would match at the same place again and again, and the loop would not end.
	if (p_what.is_empty()) {
		return *this;
	}
	const std::u32string_view text = _data.view();
	const std::u32string_view what = p_what._data.view();
	std::u32string result;
	size_t from = 0;
	for (size_t at = text.find(what); at != std::u32string_view::npos; at = text.find(what, from)) {
		result.append(text, from, at - from);
		result += p_with._data.view();
		// The search resumes after the match and reads only the old text, so inserted text is not
		// replaced again: "aaa" with "aa" to "b" gives "ba".
		from = at + what.size();
	}
	result.append(text, from, std::u32string_view::npos);
	return String(std::move(result));
}

String String::c_escape() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	// Backslashes must go first; later they would also double the ones the other escapes insert.
	// The order of the remaining pairs does not matter.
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
	for (char32_t c : _data.view()) {
		// This is hash * 33 + c, wrapping at 32 bits: "a" gives 5381 * 33 + 97 = 177670, and empty
		// text gives 5381.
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
