#include "godot_cpp/variant/dictionary.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/core/error_macros.hpp"
#include "variant_internal.hpp"

#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace godot {

// Entries in insertion order, indexed by key hash. The hash treats a String and a StringName
// of one text alike, so matching keys always share a bucket.
struct Dictionary::Data {
	using Entries = std::list<std::pair<Variant, Variant>>;

	Entries entries;
	std::unordered_multimap<uint32_t, Entries::iterator> index;
	variant_internal::ContainerType typed_key{ Variant::NIL, StringName(), "TypedDictionary.Key" };
	variant_internal::ContainerType typed_value{ Variant::NIL, StringName(), "TypedDictionary.Value" };
	bool read_only = false;
	Variant read_only_copy; // what operator[] answers on a read-only map: writes to it are lost
	Variant typed_fallback; // what operator[] answers for a refused key

	Entries::iterator find(const Variant &p_key) {
		const auto [first, last] = index.equal_range(p_key.hash());
		for (auto it = first; it != last; ++it) {
			if (variant_internal::keys_match(it->second->first, p_key)) {
				return it->second;
			}
		}
		return entries.end();
	}

	Variant *lookup(const Variant &p_key) {
		const Entries::iterator found = find(p_key);
		return found == entries.end() ? nullptr : &found->second;
	}

	Variant &insert(const Variant &p_key, const Variant &p_value) {
		entries.emplace_back(p_key, p_value);
		const Entries::iterator added = std::prev(entries.end());
		index.emplace(p_key.hash(), added);
		return added->second;
	}

	bool remove(const Variant &p_key) {
		const auto [first, last] = index.equal_range(p_key.hash());
		for (auto it = first; it != last; ++it) {
			if (variant_internal::keys_match(it->second->first, p_key)) {
				entries.erase(it->second);
				index.erase(it);
				return true;
			}
		}
		return false;
	}
};

Dictionary::Dictionary() {
	const stand_in::crossing::EngineSide engine_side;
	_p = std::make_shared<Data>();
}

bool Dictionary::refuses_write(const char *p_returning) const {
	return variant_internal::refuses_read_only_write(_p->read_only, "Dictionary", p_returning);
}

// The last holder frees the map and its entries on the engine's side.
Dictionary::~Dictionary() {
	const stand_in::crossing::EngineSide engine_side;
	_p.reset();
}

int64_t Dictionary::size() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return int64_t(_p->entries.size());
}

bool Dictionary::is_empty() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->entries.empty();
}

void Dictionary::clear() {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	_p->index.clear();
	_p->entries.clear();
}

bool Dictionary::has(const Variant &p_key) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	Variant key = p_key;
	if (!_p->typed_key.validate(key, "use 'has'")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_key.validate(key, \"use 'has'\")\" is true. Returning: false");
		return false;
	}
	return _p->lookup(key) != nullptr;
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	Variant key = p_key;
	if (!_p->typed_key.validate(key, "get")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_key.validate(key, \"get\")\" is true. Returning: p_default");
		return p_default;
	}
	const Variant *value = _p->lookup(key);
	return value ? *value : p_default;
}

// A matching key keeps its stored form (String or StringName); only the value changes.
bool Dictionary::set(const Variant &p_key, const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write("false")) {
		return false;
	}
	Variant key = p_key;
	if (!_p->typed_key.validate(key, "set")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_key.validate(key, \"set\")\" is true. Returning: false");
		return false;
	}
	Variant value = p_value;
	if (!_p->typed_value.validate(value, "set")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_value.validate(value, \"set\")\" is true. Returning: false");
		return false;
	}
	Variant *stored = _p->lookup(key);
	if (stored != nullptr) {
		*stored = value;
	} else {
		_p->insert(key, value);
	}
	return true;
}

bool Dictionary::erase(const Variant &p_key) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	Variant key = p_key;
	if (!_p->typed_key.validate(key, "erase")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed_key.validate(key, \"erase\")\" is true. Returning: false");
		return false;
	}
	if (refuses_write("false")) {
		return false;
	}
	return _p->remove(key);
}

Array Dictionary::keys() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	Array keys;
	keys.reserve(size());
	for (const auto &entry : _p->entries) {
		keys.push_back(entry.first);
	}
	return keys;
}

Array Dictionary::values() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	Array values;
	values.reserve(size());
	for (const auto &entry : _p->entries) {
		values.push_back(entry.second);
	}
	return values;
}

// A refused key answers a scratch value, a read-only map a copy of the value (nil when missing):
// a write through either is lost. A new entry of a typed map starts as the zero of its value type.
// A value written through the reference is not checked against the value type.
Variant &Dictionary::operator[](const Variant &p_key) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	Variant key = p_key;
	if (!_p->typed_key.validate(key, "use `operator[]`")) {
		_p->typed_fallback = variant_internal::zero_of(_p->typed_value.type);
		return _p->typed_fallback;
	}
	Variant *value = _p->lookup(key);
	if (_p->read_only) {
		_p->read_only_copy = value ? *value : Variant();
		return _p->read_only_copy;
	}
	return value ? *value : _p->insert(key, variant_internal::zero_of(_p->typed_value.type));
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	static const Variant nil;
	const Variant *value = _p->lookup(p_key);
	if (value == nullptr) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!value\" is true. Returning: empty",
				"Bug: Dictionary::operator[] used when there was no value for the given key, please report.");
		return nil;
	}
	return *value;
}

Dictionary Dictionary::duplicate(bool p_deep) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	Dictionary copy;
	copy._p->typed_key = _p->typed_key;
	copy._p->typed_value = _p->typed_value;
	for (const auto &[key, value] : _p->entries) {
		copy._p->insert(key, variant_internal::copied_element(value, p_deep));
	}
	return copy;
}

void Dictionary::make_read_only() {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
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
	if (!_p->entries.empty()) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"_p->variant_map.size() > 0\" is true.", "Type can only be set when dictionary is empty.");
		return;
	}
	_p->typed_key.type = Variant::Type(p_key_type);
	_p->typed_key.class_name = p_key_type == Variant::OBJECT ? p_key_class_name : StringName();
	_p->typed_value.type = Variant::Type(p_value_type);
	_p->typed_value.class_name = p_value_type == Variant::OBJECT ? p_value_class_name : StringName();
}

bool Dictionary::is_typed() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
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
	if (const std::optional<bool> settled = variant_internal::settled_equality(*this, p_other, p_recursion_count)) {
		return *settled;
	}
	for (const auto &[key, value] : _p->entries) {
		const Variant *other = p_other._p->lookup(key);
		if (other == nullptr || !value.hash_compare(*other, p_recursion_count + 1, false)) {
			return false;
		}
	}
	return true;
}

} // namespace godot
