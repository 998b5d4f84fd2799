#pragma once

// Helpers shared by the value layer's sources; not part of the godot-cpp surface.

#include "godot_cpp/core/error_macros.hpp"
#include "godot_cpp/variant/variant.hpp"

#include <optional>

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

// What every container comparison decides before looking at elements: one instance is equal,
// different sizes differ, and past the recursion limit the engine gives up and answers equal.
// Empty when the elements must be compared.
template <typename Container>
std::optional<bool> settled_equality(const Container &p_a, const Container &p_b, int p_recursion_count) {
	if (p_a.is_same_instance(p_b)) {
		return true;
	}
	if (p_a.size() != p_b.size()) {
		return false;
	}
	if (p_recursion_count > MAX_RECURSION) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Max recursion reached");
		return true;
	}
	return std::nullopt;
}

// The element type of a typed container (NIL: any), and the engine's check of a value stored
// into it, which may convert the value (String <-> StringName, int -> float). A refused value
// prints the engine's error naming p_operation and where ("TypedArray", "TypedDictionary.Key").
struct ContainerType {
	Variant::Type type = Variant::NIL;
	StringName class_name; // for OBJECT: the class the objects must be of, or empty
	const char *where = "container";

	bool validate(Variant &r_value, const char *p_operation) const;
	bool validate_object(const Variant &p_value, const char *p_operation) const;
};

// A write to a read-only container prints the engine's "<container> is in read-only state." and
// answers true (refused). p_returning is the value the engine's check names, or null.
bool refuses_read_only_write(bool p_read_only, const char *p_container, const char *p_returning);

// Dictionary key matching: hash_compare, or a String and a StringName of the same text.
bool keys_match(const Variant &p_a, const Variant &p_b);

// A container element as a copy holds it: nested Arrays and Dictionaries copied when p_deep.
Variant copied_element(const Variant &p_element, bool p_deep);

// The value an element of a typed Array of this type starts with.
Variant zero_of(Variant::Type p_type);

} // namespace godot::variant_internal
