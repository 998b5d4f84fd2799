#pragma once

// The engine's Dictionary: a handle to a shared, insertion-ordered map of Variants. Copying the
// handle shares the map. keys(), values() and iteration follow insertion order; erase keeps the
// order of the rest. Keys match when hash_compare says so (same type, NaN matches NaN) or when
// one is a String and the other a StringName of the same text.

#include "godot_cpp/variant/array.hpp"

#include <cstdint>
#include <memory>

namespace godot {

class Variant;

class Dictionary {
	[[no_unique_address]] stand_in::crossing::CountedLifetime _lifetime;
	struct Data;
	std::shared_ptr<Data> _p;

public:
	Dictionary();
	// Copies share the map; there is no moving, so a handle never becomes empty.
	Dictionary(const Dictionary &p_from) = default;
	Dictionary &operator=(const Dictionary &p_from) = default;
	~Dictionary();

	int64_t size() const;
	bool is_empty() const;
	void clear();

	bool has(const Variant &p_key) const;
	Variant get(const Variant &p_key, const Variant &p_default) const;
	bool set(const Variant &p_key, const Variant &p_value);
	bool erase(const Variant &p_key);
	Array keys() const;
	Array values() const;

	// Finds the entry, inserting nil under the key when it is missing.
	Variant &operator[](const Variant &p_key);
	// A missing key prints the engine's "Bug: ..." error and yields nil.
	const Variant &operator[](const Variant &p_key) const;

	Dictionary duplicate(bool p_deep = false) const;

	// Engine equality: the same map, or the same size and every key found in the other with a
	// value equal by hash_compare without semantic NaN matching.
	bool operator==(const Dictionary &p_other) const;
	bool operator!=(const Dictionary &p_other) const { return !(*this == p_other); }
	bool recursive_equal(const Dictionary &p_other, int p_recursion_count) const;
	bool is_same_instance(const Dictionary &p_other) const { return _p == p_other._p; }
};

} // namespace godot

#include "godot_cpp/variant/variant.hpp"
