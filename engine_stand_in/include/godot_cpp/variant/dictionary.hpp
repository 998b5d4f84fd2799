#pragma once

// The engine's Dictionary: a handle to a shared, insertion-ordered map of Variants. Copying the
// handle shares the map. keys(), values() and iteration follow insertion order; erase keeps the
// order of the rest. Keys match when hash_compare says so (same type, NaN matches NaN) or when
// one is a String and the other a StringName of the same text.
// A Dictionary may be typed (set_typed: a type for its keys, one for its values; the engine's
// checks refuse a key or value of another type with an error) and read-only (a script's const,
// or make_read_only(): every write prints "Dictionary is in read-only state." and leaves it
// unchanged, and operator[] answers a copy, so a write through it is silently lost).

#include "godot_cpp/variant/array.hpp"

#include <cstdint>
#include <memory>

namespace godot {

class Variant;

class Dictionary {
	[[no_unique_address]] stand_in::crossing::CountedLifetime _lifetime;
	struct Data;
	std::shared_ptr<Data> _p;

	bool refuses_write(const char *p_returning) const;
	// Shares p_from's map; a map let go is freed on the engine's side.
	void share_map_of(const Dictionary &p_from);

public:
	Dictionary();
	// Copies share the map. godot-cpp moves a Dictionary by copying it (one engine call), and
	// move-assigns it by a free swap; here both share the map, so a handle never becomes empty.
	Dictionary(const Dictionary &p_from) = default;
	Dictionary &operator=(const Dictionary &p_from);
	Dictionary &operator=(Dictionary &&p_from) noexcept;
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

	// A copy that keeps the key and value types, never read-only.
	Dictionary duplicate(bool p_deep = false) const;

	void make_read_only();
	bool is_read_only() const;

	// Types may only be set while the Dictionary is empty.
	void set_typed(uint32_t p_key_type, const StringName &p_key_class_name, const Variant &p_key_script, uint32_t p_value_type, const StringName &p_value_class_name, const Variant &p_value_script);
	bool is_typed() const;
	bool is_typed_key() const;
	bool is_typed_value() const;
	uint32_t get_typed_key_builtin() const;
	uint32_t get_typed_value_builtin() const;
	StringName get_typed_key_class_name() const;
	StringName get_typed_value_class_name() const;

	// Engine equality: the same map, or the same size and every key found in the other with a
	// value equal by hash_compare without semantic NaN matching.
	bool operator==(const Dictionary &p_other) const;
	bool operator!=(const Dictionary &p_other) const { return !(*this == p_other); }
	bool recursive_equal(const Dictionary &p_other, int p_recursion_count) const;
	bool is_same_instance(const Dictionary &p_other) const { return _p == p_other._p; }
};

} // namespace godot

#include "godot_cpp/variant/variant.hpp"
