#include "godot_cpp/variant/dictionary.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/core/error_macros.hpp"
#include "variant_internal.hpp"

#include <list>
#include <unordered_map>
#include <utility>

namespace godot {

// Entries in insertion order, indexed by key hash. The hash treats a String and a StringName
// of one text alike, so matching keys always share a bucket.
struct Dictionary::Data {
	using Entries = std::list<std::pair<Variant, Variant>>;

	Entries entries;
	std::unordered_multimap<uint32_t, Entries::iterator> index;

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
	_p->index.clear();
	_p->entries.clear();
}

bool Dictionary::has(const Variant &p_key) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->lookup(p_key) != nullptr;
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const Variant *value = _p->lookup(p_key);
	return value ? *value : p_default;
}

// A matching key keeps its stored form (String or StringName); only the value changes.
bool Dictionary::set(const Variant &p_key, const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	operator[](p_key) = p_value;
	return true;
}

bool Dictionary::erase(const Variant &p_key) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->remove(p_key);
}

Array Dictionary::keys() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	Array keys;
	keys.reserve(size());
	for (const auto &entry : _p->entries) {
		keys.push_back(entry.first);
	}
	return keys;
}

Array Dictionary::values() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	Array values;
	values.reserve(size());
	for (const auto &entry : _p->entries) {
		values.push_back(entry.second);
	}
	return values;
}

Variant &Dictionary::operator[](const Variant &p_key) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	Variant *value = _p->lookup(p_key);
	return value ? *value : _p->insert(p_key, Variant());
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
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	Dictionary copy;
	for (const auto &[key, value] : _p->entries) {
		copy._p->insert(key, variant_internal::copied_element(value, p_deep));
	}
	return copy;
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
