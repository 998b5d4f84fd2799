/*
 * Pairs a value's Variant type with its name, class, editor hint and usage flags; MethodBind keeps
 * one for the return value and one for each argument.
 */
#pragma once

// A property, argument or return value as the class database describes it.

#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cstdint>

namespace godot {

enum PropertyHint {
	PROPERTY_HINT_NONE = 0,
	PROPERTY_HINT_RESOURCE_TYPE = 17,
	PROPERTY_HINT_ARRAY_TYPE = 31,
};

enum PropertyUsageFlags {
	PROPERTY_USAGE_NONE = 0,
	PROPERTY_USAGE_STORAGE = 2,
	PROPERTY_USAGE_EDITOR = 4,
	// Combines to 6 (2 | 4), which leaves out PROPERTY_USAGE_NIL_IS_VARIANT.
	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR,
	PROPERTY_USAGE_NIL_IS_VARIANT = 1 << 17,
};

struct PropertyInfo {
	Variant::Type type = Variant::NIL;
	StringName name;
	StringName class_name;
	uint32_t hint = PROPERTY_HINT_NONE;
	String hint_string;
	uint32_t usage = PROPERTY_USAGE_DEFAULT;

	PropertyInfo() = default;
	PropertyInfo(Variant::Type p_type, const StringName &p_name, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String(), uint32_t p_usage = PROPERTY_USAGE_DEFAULT, const StringName &p_class_name = StringName()) :
			type(p_type), name(p_name), hint(p_hint), hint_string(p_hint_string), usage(p_usage) {
		// With a resource hint, the hint string names the class and p_class_name is ignored: a
		// hint string of "Texture2D" gives class_name "Texture2D".
		if (hint == PROPERTY_HINT_RESOURCE_TYPE) {
			class_name = StringName(hint_string);
		} else {
			class_name = p_class_name;
		}
	}
};

} // namespace godot
