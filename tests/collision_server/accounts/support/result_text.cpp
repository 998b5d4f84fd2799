/*
 * Turns a Dictionary into one line of text by walking its keys in the order the Dictionary gives
 * them. Each value is written according to the type its Variant holds, with no conversion between
 * types, so a bool and an integer stay distinguishable. A type without a form of its own shows its
 * type number, which makes an unexpected value visible in a failed comparison.
 */
#include "support/result_text.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel::accounts::testing {

namespace {

// Appending keeps GCC 12's -Wrestrict quiet, which misfires on chains of std::string operator+.
std::string enclosed(const char *p_open, const std::string &p_inner, const char *p_close) {
	std::string text(p_open);
	text += p_inner;
	text += p_close;
	return text;
}

// Quotes inside the text are not escaped: the result is meant for comparing, not for parsing.
std::string quoted(const godot::String &p_text) {
	return enclosed("\"", p_text.utf8().get_data(), "\"");
}

std::string value_text(const godot::Variant &p_value) {
	switch (p_value.get_type()) {
		case godot::Variant::BOOL:
			return bool(p_value) ? "true" : "false";
		case godot::Variant::INT:
			return std::to_string(int64_t(p_value));
		case godot::Variant::STRING:
			return quoted(godot::String(p_value));
		case godot::Variant::PACKED_BYTE_ARRAY:
			return enclosed("<", std::to_string(godot::PackedByteArray(p_value).size()), " bytes>");
		default:
			return enclosed("<value of type ", std::to_string(int(p_value.get_type())), ">");
	}
}

} // namespace

std::string result_text(const godot::Dictionary &p_result) {
	const godot::Array keys = p_result.keys();
	std::string text = "{";
	for (int64_t i = 0; i < keys.size(); i++) {
		const godot::Variant key = keys[i];
		text += i == 0 ? "" : ", ";
		// An integer key 3 reads 3, while the string key "3" keeps its quotes.
		text += key.get_type() == godot::Variant::STRING ? quoted(godot::String(key)) : value_text(key);
		text += ": " + value_text(p_result[key]);
	}
	return text + "}";
}

} // namespace ostrel::accounts::testing
