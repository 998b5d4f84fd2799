#pragma once

// Objects taken from the values the scripts pass. A value can hold an object that was freed since
// it was stored, so an object is always found again by its instance id before use.

#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel {

// The live object a value holds, or null. Only an OBJECT value counts: godot-cpp before 4.7 also
// looked an integer up as an instance id in get_validated_object().
inline godot::Object *live_object(const godot::Variant &p_value) {
	return p_value.get_type() == godot::Variant::OBJECT ? p_value.get_validated_object() : nullptr;
}

// The live object a value holds when it is of class T, or null.
template <class T>
T *live_object_of(const godot::Variant &p_value) {
	return godot::Object::cast_to<T>(live_object(p_value));
}

} // namespace ostrel
