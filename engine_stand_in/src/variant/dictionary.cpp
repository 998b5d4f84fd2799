/*
 * Implements a Variant-to-Variant map that several Dictionary handles can share. Entries, key and
 * value types and the read-only flag live in one Data behind a shared pointer, so a change through
 * one handle shows in the others. A key usually goes through checked_key, which may convert it,
 * before it reaches the entries; set also validates the value. Both directions of access differ:
 * the non-const operator[] adds a missing key, while get, has and the const operator[] leave the
 * map unchanged. Iteration follows the linked entries from first.
 */
#include "godot_cpp/variant/dictionary.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/core/error_macros.hpp"
#include "variant_internal.hpp"
#include "variant_map.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace godot {

// One instance per map, not per handle, so types, flag and scratch values are common to the
// handles that share it.
struct Dictionary::Data {
	variant_internal::VariantMap entries;
	variant_internal::ContainerType typed_key{ Variant::NIL, StringName(), "TypedDictionary.Key" };
	variant_internal::ContainerType typed_value{ Variant::NIL, StringName(), "TypedDictionary.Value" };
	bool read_only = false;
	// Made when first needed, as the engine makes them: what operator[] answers on a read-only map
	// and for a refused key (writes to either are lost).
	std::unique_ptr<Variant> read_only_copy;
	// Kept apart from read_only_copy, so a refused key does not overwrite what a read-only lookup
	// handed out.
	std::unique_ptr<Variant> typed_fallback;

	// The Variant is allocated once and then reused, so references to it stay valid but show the
	// latest contents. Taking p_contents by value keeps it intact even if it was copied from the
	// slot itself.
	static Variant &scratch(std::unique_ptr<Variant> &r_value, Variant p_contents) {
		if (!r_value) {
			r_value = std::make_unique<Variant>();
		}
		*r_value = std::move(p_contents);
		return *r_value;
	}

	// The key as the map looks it up: the caller's own when keys are untyped (nothing converts),
	// else a copy in r_converted, converted as the key type asks; null when the type refuses it.
	const Variant *checked_key(const Variant &p_key, std::optional<Variant> &r_converted, const char *p_operation) const {
		if (typed_key.type == Variant::NIL) {
			return &p_key;
		}
		// The converted key lives in the caller's optional, so the returned pointer is good only
		// as long as that optional is. With float keys, an int 1 is looked up as 1.0.
		Variant &converted = r_converted.emplace(p_key);
		return typed_key.validate(converted, p_operation) ? &converted : nullptr;
	}

	// A new entry of a typed map starts as the zero of its value type.
	Variant &get_or_add(const Variant &p_key) {
		bool added = false;
		Variant &value = entries.get_or_add(p_key, added);
		// Only a fresh entry is set to zero; an existing value must survive the lookup.
		if (added && typed_value.type != Variant::NIL) {
			value = variant_internal::zero_of(typed_value.type);
		}
		return value;
	}
};

Dictionary::Dictionary() {
	// The guard must come before the allocation to cover it.
	const stand_in::crossing::EngineSide engine_side;
	_p = std::make_shared<Data>();
}

// p_returning is the text of the return value for the error message, or null for methods that
// return nothing.
bool Dictionary::refuses_write(const char *p_returning) const {
	return variant_internal::refuses_read_only_write(_p->read_only, "Dictionary", p_returning);
}

// The last holder frees the map and its entries on the engine's side.
Dictionary::~Dictionary() {
	const stand_in::crossing::EngineSide engine_side;
	_p.reset();
}

// May free the old map if this was its last holder, so the guard covers the assignment.
void Dictionary::share_map_of(const Dictionary &p_from) {
	const stand_in::crossing::EngineSide engine_side;
	_p = p_from._p;
}

Dictionary &Dictionary::operator=(const Dictionary &p_from) {
	_lifetime = p_from._lifetime;
	share_map_of(p_from);
	return *this;
}

// Shares the map instead of taking it, so the moved-from dictionary still has a usable one. Unlike
// the copy assignment, it leaves _lifetime as it was.
Dictionary &Dictionary::operator=(Dictionary &&p_from) noexcept {
	share_map_of(p_from);
	return *this;
}

int64_t Dictionary::size() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return int64_t(_p->entries.size());
}

bool Dictionary::is_empty() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->entries.is_empty();
}

void Dictionary::clear() {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	_p->entries.clear();
}

bool Dictionary::has(const Variant &p_key) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	std::optional<Variant> converted;
	const Variant *key = _p->checked_key(p_key, converted, "use 'has'");
	// A key of the wrong type is reported as an error, unlike a key that is merely absent; both
	// answer false.
	if (key == nullptr) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_key.validate(key, \"use 'has'\")\" is true. Returning: false");
		return false;
	}
	return _p->entries.lookup(*key) != nullptr;
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	std::optional<Variant> converted;
	const Variant *key = _p->checked_key(p_key, converted, "get");
	if (key == nullptr) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_key.validate(key, \"get\")\" is true. Returning: p_default");
		return p_default;
	}
	const Variant *value = _p->entries.lookup(*key);
	// The default stands in for a missing entry, not for a nil value: a key stored with nil
	// answers nil.
	return value ? *value : p_default;
}

// A matching key keeps its stored form (String or StringName); only the value changes.
bool Dictionary::set(const Variant &p_key, const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write("false")) {
		return false;
	}
	std::optional<Variant> converted_key;
	const Variant *key = _p->checked_key(p_key, converted_key, "set");
	if (key == nullptr) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_key.validate(key, \"set\")\" is true. Returning: false");
		return false;
	}
	// Validation may convert the value, so it works on a copy; the caller's Variant stays as it
	// was.
	Variant value = p_value;
	if (!_p->typed_value.validate(value, "set")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_value.validate(value, \"set\")\" is true. Returning: false");
		return false;
	}
	bool added = false;
	// The entry is created only after key and value have both passed, so a refused value leaves no
	// empty entry behind.
	_p->entries.get_or_add(*key, added) = std::move(value);
	return true;
}

bool Dictionary::erase(const Variant &p_key) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	std::optional<Variant> converted;
	const Variant *key = _p->checked_key(p_key, converted, "erase");
	// The key is checked before the read-only state, the reverse of set, so a bad key on a
	// read-only map reports the key error.
	if (key == nullptr) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_key.validate(key, \"erase\")\" is true. Returning: false");
		return false;
	}
	if (refuses_write("false")) {
		return false;
	}
	return _p->entries.erase(*key);
}

Array Dictionary::keys() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	Array keys;
	keys.reserve(size());
	// Walks the same links as values does, so on an unchanged map the key at index i belongs to
	// the value at index i.
	for (const variant_internal::VariantMap::Entry *entry = _p->entries.first(); entry != nullptr; entry = entry->next) {
		keys.push_back(entry->key);
	}
	return keys;
}

Array Dictionary::values() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	Array values;
	values.reserve(size());
	// Must keep the order used in keys, since callers may pair the two arrays by index.
	for (const variant_internal::VariantMap::Entry *entry = _p->entries.first(); entry != nullptr; entry = entry->next) {
		values.push_back(entry->value);
	}
	return values;
}

// A refused key answers a scratch value, a read-only map a copy of the value (nil when missing):
// a write through either is lost. A new entry of a typed map starts as the zero of its value type.
// A value written through the reference is not checked against the value type.
Variant &Dictionary::operator[](const Variant &p_key) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	std::optional<Variant> converted;
	const Variant *key = _p->checked_key(p_key, converted, "use `operator[]`");
	if (key == nullptr) {
		return Data::scratch(_p->typed_fallback, variant_internal::zero_of(_p->typed_value.type));
	}
	// Handled before get_or_add, which would insert a missing key into a map that must not change.
	if (_p->read_only) {
		const Variant *value = _p->entries.lookup(*key);
		return Data::scratch(_p->read_only_copy, value ? *value : Variant());
	}
	// Even a plain read through this overload adds the key when it is missing; use get or has to
	// look without growing the map.
	return _p->get_or_add(*key);
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	static const Variant nil;
	// The key is looked up as given, without the check or conversion of checked_key.
	const Variant *value = _p->entries.lookup(p_key);
	if (value == nullptr) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!value\" is true. Returning: empty",
				"Bug: Dictionary::operator[] used when there was no value for the given key, please report.");
		// One nil serves all misses; it is const, so no caller can alter it for the others.
		return nil;
	}
	return *value;
}

Dictionary Dictionary::duplicate(bool p_deep) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	Dictionary copy;
	// The copy takes over both types but not the read-only flag, so it can be changed.
	copy._p->typed_key = _p->typed_key;
	copy._p->typed_value = _p->typed_value;
	for (const variant_internal::VariantMap::Entry *entry = _p->entries.first(); entry != nullptr; entry = entry->next) {
		bool added = false;
		// Keys are passed on as they are, and p_deep affects the values alone. Writing to the
		// entries directly skips validation, and walking from first adds them in the source's
		// order.
		copy._p->entries.get_or_add(entry->key, added) = variant_internal::copied_element(entry->value, p_deep);
	}
	return copy;
}

void Dictionary::make_read_only() {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// No method here clears the flag again, and it holds for the handles that share the map.
	_p->read_only = true;
}

bool Dictionary::is_read_only() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->read_only;
}

void Dictionary::set_typed(uint32_t p_key_type, const StringName &p_key_class_name, const Variant &, uint32_t p_value_type, const StringName &p_value_class_name, const Variant &) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	// Stored entries are not checked against a new type, so the types may be set only while there
	// are none.
	if (!_p->entries.is_empty()) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"_p->variant_map.size() > 0\" is true.", "Type can only be set when dictionary is empty.");
		return;
	}
	_p->typed_key.type = Variant::Type(p_key_type);
	// The class name counts for objects alone; left empty, it lets validate_object accept an
	// object of whatever class.
	_p->typed_key.class_name = p_key_type == Variant::OBJECT ? p_key_class_name : StringName();
	_p->typed_value.type = Variant::Type(p_value_type);
	_p->typed_value.class_name = p_value_type == Variant::OBJECT ? p_value_class_name : StringName();
}

bool Dictionary::is_typed() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// One typed side is enough: string keys with untyped values make the map typed.
	return _p->typed_key.type != Variant::NIL || _p->typed_value.type != Variant::NIL;
}

bool Dictionary::is_typed_key() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->typed_key.type != Variant::NIL;
}

bool Dictionary::is_typed_value() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->typed_value.type != Variant::NIL;
}

uint32_t Dictionary::get_typed_key_builtin() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->typed_key.type;
}

uint32_t Dictionary::get_typed_value_builtin() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->typed_value.type;
}

StringName Dictionary::get_typed_key_class_name() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return _p->typed_key.class_name;
}

StringName Dictionary::get_typed_value_class_name() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return _p->typed_value.class_name;
}

bool Dictionary::operator==(const Dictionary &p_other) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return recursive_equal(p_other, 0);
}

bool Dictionary::recursive_equal(const Dictionary &p_other, int p_recursion_count) const {
	// An empty optional means the entries must be compared. The loop below visits this map's keys
	// alone, so it depends on unequal sizes having been settled here; otherwise {a: 1} would equal
	// {a: 1, b: 2}.
	if (const std::optional<bool> settled = variant_internal::settled_equality(*this, p_other, p_recursion_count)) {
		return *settled;
	}
	for (const variant_internal::VariantMap::Entry *entry = _p->entries.first(); entry != nullptr; entry = entry->next) {
		// Matching by key makes the result independent of insertion order.
		const Variant *other = p_other._p->entries.lookup(entry->key);
		// The null test must come first, as other is dereferenced next. The count rises by one per
		// nesting level.
		if (other == nullptr || !entry->value.hash_compare(*other, p_recursion_count + 1, false)) {
			return false;
		}
	}
	return true;
}

} // namespace godot
