#pragma once

// The engine's Array: a handle to a shared list of Variants. Copying the handle (or a Variant
// holding it) shares the list, so a write through one holder is seen by all of them.
// An Array may be typed (see typed_array.hpp); a typed Array refuses, with an engine error,
// to store an element of another type through set, append, push_back and resize.
// An Array may be read-only (a script's const, or make_read_only()): every write method prints
// the engine's "Array is in read-only state." and leaves it unchanged, and operator[] answers a
// copy of the element, so a write through it is silently lost.

#include "godot_cpp/variant/string_name.hpp"
#include "stand_in/engine_calls.hpp"

#include <cstdint>
#include <memory>
#include <utility>

namespace godot {

class Variant;

class Array {
	[[no_unique_address]] stand_in::crossing::CountedLifetime _lifetime;
	struct Data;
	std::shared_ptr<Data> _p;

	bool accepts(Variant &r_value, const char *p_operation) const;
	bool refuses_write(const char *p_returning) const;
	// Shares p_from's list; a list let go is freed on the engine's side.
	void share_list_of(const Array &p_from);

public:
	Array();
	// Copies share the list. A move is free, as godot-cpp's swap is, but shares the list too, so
	// a handle never becomes empty.
	Array(const Array &p_from) = default;
	Array(Array &&p_from) noexcept :
			_lifetime(std::move(p_from._lifetime)), _p(p_from._p) {}
	Array &operator=(const Array &p_from);
	Array &operator=(Array &&p_from) noexcept;
	~Array();

	int64_t size() const;
	bool is_empty() const;
	void clear();
	int64_t resize(int64_t p_size);
	void reserve(int64_t p_capacity);

	Variant &operator[](int64_t p_index);
	const Variant &operator[](int64_t p_index) const;
	Variant get(int64_t p_index) const;
	void set(int64_t p_index, const Variant &p_value);
	void append(const Variant &p_value);
	void push_back(const Variant &p_value);
	void remove_at(int64_t p_index);
	void erase(const Variant &p_value);
	int64_t find(const Variant &p_value, int64_t p_from = 0) const;
	bool has(const Variant &p_value) const;

	// A new Array with the same elements (deep: nested Arrays and Dictionaries copied too).
	Array duplicate(bool p_deep = false) const;

	// Engine equality: the same list, or the same size and every pair equal by hash_compare
	// without semantic NaN matching (a NaN float element makes two Arrays differ; NaN components of
	// a vector or colour element match).
	bool operator==(const Array &p_other) const;
	bool operator!=(const Array &p_other) const { return !(*this == p_other); }
	bool recursive_equal(const Array &p_other, int p_recursion_count) const;
	bool is_same_instance(const Array &p_other) const { return _p == p_other._p; }

	void make_read_only();
	bool is_read_only() const;

	void set_typed(uint32_t p_type, const StringName &p_class_name, const Variant &p_script);
	bool is_typed() const;
	uint32_t get_typed_builtin() const;
	StringName get_typed_class_name() const;

	Variant *begin();
	Variant *end();
	const Variant *begin() const;
	const Variant *end() const;
};

} // namespace godot

#include "godot_cpp/variant/variant.hpp"
