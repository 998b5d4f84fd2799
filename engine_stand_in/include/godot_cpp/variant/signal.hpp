#pragma once

// The engine's Signal: a signal name on an object, remembered by instance id so a freed object
// reads back as null. Null only when it has neither an object nor a name.

#include "godot_cpp/variant/string_name.hpp"

#include <cstdint>

namespace godot {

class Object;

class Signal {
	uint64_t _object_id = 0;
	StringName _name; // its lifetime is the Signal's own call into the engine

public:
	Signal() = default;
	// A null object is the engine's error, and gives the null Signal.
	Signal(Object *p_object, const StringName &p_signal);

	bool is_null() const;
	// The object if it is still alive, else null.
	Object *get_object() const;
	int64_t get_object_id() const;
	StringName get_name() const;

	bool operator==(const Signal &p_other) const;
	bool operator!=(const Signal &p_other) const { return !(*this == p_other); }
};

} // namespace godot
