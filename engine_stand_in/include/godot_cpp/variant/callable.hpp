#pragma once

// The engine's Callable, as far as signal connections need it: a method name bound to an
// object, remembered by instance id so a freed target reads back as null. Its lifetime counts
// through its name's (one engine call to make, copy or destroy, as godot-cpp's Callable).

#include "godot_cpp/variant/string_name.hpp"
#include "stand_in/engine_calls.hpp"

#include <cstdint>

namespace godot {

class Object;

class Callable {
	uint64_t _object_id = 0;
	StringName _method;

public:
	Callable() = default;
	// A null object or an empty method is the engine's error, and gives the null Callable.
	Callable(Object *p_object, const StringName &p_method);

	// The target if it is still alive, else null.
	Object *get_object() const;
	uint64_t get_object_id() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _object_id; }
	StringName get_method() const { GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD); return _method; }
	bool is_null() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _object_id == 0 && _method.is_empty(); }
	bool is_valid() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return get_object() != nullptr && !_method.is_empty(); }

	bool operator==(const Callable &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _object_id == p_other._object_id && _method == p_other._method; }
	bool operator!=(const Callable &p_other) const { return !(*this == p_other); }
};

} // namespace godot
