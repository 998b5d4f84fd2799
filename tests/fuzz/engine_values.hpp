#pragma once

// Engine values made from fuzzing bytes: every type a script can pass, edge numbers (NaN,
// infinities, -0.0, huge and negative integers), nested Arrays and Dictionaries whose keys are
// the words the libraries read, packed arrays of any length, and objects from the session's pool.

#include "byte_source.hpp"

#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <vector>

namespace fuzz {

// Extension instances never go into the containers a session makes: a library object that keeps
// a script's container holding that very object is a reference cycle of the script's making, which
// leaks in the engine as well.
struct ObjectPool {
	std::vector<godot::Variant> engine_objects; // nodes and resources, made for the session
	std::vector<godot::Variant> extension_objects; // the libraries' instances
	std::vector<godot::Variant> freed; // each holds an object that was freed
	std::vector<godot::Variant> results; // what earlier calls answered
};

class ValueMaker {
public:
	ValueMaker(ByteSource &p_bytes, ObjectPool &p_pool) :
			bytes(p_bytes), pool(p_pool) {}

	// Any value of any type, containers nested to p_depth. Freed objects appear only here.
	godot::Variant any(int p_depth = 2, bool p_nested = false);
	// A value of the given type (nil for types the engine cannot build from nothing).
	godot::Variant of_type(godot::Variant::Type p_type, int p_depth = 2);
	// A live object from the pool, or null: what may reach a typed object parameter.
	godot::Variant live_object_or_null();

	int64_t integer();
	double real();
	godot::String text();

private:
	godot::Variant object_value(bool p_nested);
	godot::Variant array_value(int p_depth);
	godot::Variant dictionary_value(int p_depth);
	template <typename Packed, typename Element>
	godot::Variant packed_value(Element (ValueMaker::*p_element)());
	float single() { return float(real()); }
	godot::Variant key();
	godot::NodePath node_path_value();
	godot::Signal signal_value();
	godot::Callable callable_value();

	ByteSource &bytes;
	ObjectPool &pool;
};

// The words the libraries' sources spell out (Dictionary keys, metadata names, method names).
const std::vector<godot::String> &library_words();

} // namespace fuzz
