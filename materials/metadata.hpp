#pragma once

// Reads of an object's metadata, script and object values that never reach the engine's error
// printer: the engine prints an error when an entry that is missing is read with a nil default, so
// such reads ask has_meta first.

#include "live_objects.hpp"

#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel {

// The entry's value, or nil when the object has no entry of that name.
inline godot::Variant meta_or_nil(const godot::Object &p_object, const godot::StringName &p_name) {
	return p_object.has_meta(p_name) ? p_object.get_meta(p_name) : godot::Variant();
}

inline bool has_no_script(const godot::Object &p_object) {
	return p_object.get_script().get_type() == godot::Variant::NIL;
}

} // namespace ostrel
