#pragma once

// Helpers shared by the value layer's sources; not part of the godot-cpp surface.

#include "godot_cpp/variant/variant.hpp"

namespace godot::variant_internal {

// How deep nested containers are compared or turned into text before the engine gives up.
constexpr int MAX_RECURSION = 100;

// The object side of Variant (variant_object.cpp), written only against the Object API.
// Takes the first reference of a newly held object; false when a dying RefCounted refuses it.
bool take_first_reference(Object *p_object);
// One more holder of an object already held (a Variant copy). The id tells a RefCounted object
// (bit 63) without touching the pointer, which may dangle for a freed object of another class.
void add_reference(Object *p_object, uint64_t p_id);
// A holder let go: a RefCounted object dies with its last reference.
void drop_reference(Object *p_object, uint64_t p_id);
uint64_t instance_id_of(const Object *p_object);
Object *live_instance(uint64_t p_id);
bool is_instance_of(Object *p_object, const StringName &p_class_name);
String class_of(Object *p_object);

// Dictionary key matching: hash_compare, or a String and a StringName of the same text.
bool keys_match(const Variant &p_a, const Variant &p_b);

// A container element as a copy holds it: nested Arrays and Dictionaries copied when p_deep.
Variant copied_element(const Variant &p_element, bool p_deep);

// The value an element of a typed Array of this type starts with.
Variant zero_of(Variant::Type p_type);

} // namespace godot::variant_internal
