#pragma once

// Writes into the scripts' own Arrays and Dictionaries, and lookups in them, that never reach the
// engine's error printer. A script's container may be read-only (a const), which loses every write,
// or typed, which refuses with an engine error a key or value of another type (and a lookup with a
// key of another type). A pass asks these before it uses such a container, and leaves what the
// container cannot take to the script.

#include "live_objects.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cstdint>

namespace ostrel {

namespace container_detail {

// The engine's check of a value's type against a container's element type (NIL: any type): its
// own type, nil for an object type, String and StringName for each other and an int for a float
// pass.
inline bool type_fits(int64_t p_type, godot::Variant::Type p_given) {
	using godot::Variant;
	return p_type == Variant::NIL || p_type == int64_t(p_given) || (p_type == Variant::OBJECT && p_given == Variant::NIL) ||
			(p_type == Variant::STRING && p_given == Variant::STRING_NAME) || (p_type == Variant::STRING_NAME && p_given == Variant::STRING) ||
			(p_type == Variant::FLOAT && p_given == Variant::INT);
}

// The check of an object against an object element type of class p_class_name (empty: any). A
// freed object is refused, as the engine refuses it.
inline bool object_fits(const godot::Variant &p_value, const godot::StringName &p_class_name) {
	const godot::Object *object = live_object(p_value);
	return object != nullptr && (p_class_name.is_empty() || object->is_class(godot::String(p_class_name)));
}

} // namespace container_detail

// Whether p_key may be used to look p_dictionary up (has, get, erase, the index operator)
// without an engine error.
inline bool dictionary_key_fits(const godot::Dictionary &p_dictionary, const godot::Variant &p_key) {
	const int64_t type = int64_t(p_dictionary.get_typed_key_builtin());
	if (!container_detail::type_fits(type, p_key.get_type())) {
		return false;
	}
	return type != godot::Variant::OBJECT || p_key.get_type() != godot::Variant::OBJECT || container_detail::object_fits(p_key, p_dictionary.get_typed_key_class_name());
}

// The Dictionary an engine value holds, when it can be looked up with p_key (a Dictionary typed
// to keys of another type cannot); false for any other value.
inline bool read_dictionary(const godot::Variant &p_value, const godot::Variant &p_key, godot::Dictionary &r_dictionary) {
	if (p_value.get_type() != godot::Variant::DICTIONARY) {
		return false;
	}
	r_dictionary = p_value;
	return dictionary_key_fits(r_dictionary, p_key);
}

// Whether p_dictionary keeps p_value stored under p_key: it is not read-only, and its key and
// value types (if typed) take them.
inline bool dictionary_takes(const godot::Dictionary &p_dictionary, const godot::Variant &p_key, const godot::Variant &p_value) {
	if (p_dictionary.is_read_only() || !dictionary_key_fits(p_dictionary, p_key)) {
		return false;
	}
	const int64_t type = int64_t(p_dictionary.get_typed_value_builtin());
	if (!container_detail::type_fits(type, p_value.get_type())) {
		return false;
	}
	return type != godot::Variant::OBJECT || p_value.get_type() != godot::Variant::OBJECT || container_detail::object_fits(p_value, p_dictionary.get_typed_value_class_name());
}

// Whether p_array keeps p_value appended or stored in one of its elements: it is not read-only,
// and its element type (if typed) takes the value.
inline bool array_takes(const godot::Array &p_array, const godot::Variant &p_value) {
	if (p_array.is_read_only()) {
		return false;
	}
	const int64_t type = int64_t(p_array.get_typed_builtin());
	if (!container_detail::type_fits(type, p_value.get_type())) {
		return false;
	}
	return type != godot::Variant::OBJECT || p_value.get_type() != godot::Variant::OBJECT || container_detail::object_fits(p_value, p_array.get_typed_class_name());
}

// Whether the Dictionary can be looked up with the library's own String keys.
inline bool takes_text_keys(const godot::Dictionary &p_dictionary) {
	return container_detail::type_fits(int64_t(p_dictionary.get_typed_key_builtin()), godot::Variant::STRING);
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

} // namespace ostrel
