#pragma once

// The engine's global utility functions that the libraries and their tests use.

#include <godot_cpp/variant/variant.hpp>

#include <cstdint>

namespace godot {

class UtilityFunctions {
public:
	// True for an OBJECT value whose object is still alive.
	static bool is_instance_valid(const Variant &p_instance);
	// The live object with this id as an OBJECT value (holding null once it is freed).
	static Variant instance_from_id(int64_t p_instance_id);
	static bool is_instance_id_valid(int64_t p_id);

	static double deg_to_rad(double p_deg);
	static bool is_zero_approx(double p_x);

	// A new WeakRef to the object (empty for nil or a freed object); nil for any other value.
	static Variant weakref(const Variant &p_obj);

	// Prints the values' text, one line, to standard output.
	static void print(const Variant &p_arg);
};

} // namespace godot
