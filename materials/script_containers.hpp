#pragma once

// What the engine lets the passes do with a script's containers. A typed Dictionary prints an
// engine error for a lookup with a key of another type (String and StringName pass for each other,
// an int passes for a float); a read-only container loses every write (an element assignment
// silently, the write methods with an engine error); a typed one refuses a value of another type.
// The passes ask before they look up or write, and leave what they cannot do to the script.

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cstdint>

namespace ostrel {

// Whether a container typed p_typed (NIL: untyped) takes a key or value of type p_type as itself.
inline bool typed_slot_takes(int64_t p_typed, godot::Variant::Type p_type) {
	if (p_typed == godot::Variant::NIL || p_typed == p_type) {
		return true;
	}
	const bool text = p_type == godot::Variant::STRING || p_type == godot::Variant::STRING_NAME;
	return text && (p_typed == godot::Variant::STRING || p_typed == godot::Variant::STRING_NAME);
}

// Whether the Dictionary can be looked up with the library's own String keys.
inline bool takes_text_keys(const godot::Dictionary &p_dictionary) {
	return typed_slot_takes(int64_t(p_dictionary.get_typed_key_builtin()), godot::Variant::STRING);
}

// The value as a Dictionary that can be looked up with String keys; false for anything else.
inline bool as_text_keyed(const godot::Variant &p_value, godot::Dictionary &r_dictionary) {
	if (p_value.get_type() != godot::Variant::DICTIONARY) {
		return false;
	}
	r_dictionary = p_value;
	return takes_text_keys(r_dictionary);
}

// Whether writes under String keys, of values of any type, land in the Dictionary.
inline bool takes_text_entries(const godot::Dictionary &p_dictionary) {
	return !p_dictionary.is_read_only() && takes_text_keys(p_dictionary) && p_dictionary.get_typed_value_builtin() == godot::Variant::NIL;
}

// Whether the Array takes appended values of type p_type as themselves.
inline bool takes_appends(const godot::Array &p_array, godot::Variant::Type p_type) {
	return !p_array.is_read_only() && typed_slot_takes(int64_t(p_array.get_typed_builtin()), p_type);
}

} // namespace ostrel
