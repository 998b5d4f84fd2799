#pragma once

// The storage of a Dictionary, allocating as the engine's own does: one allocation per entry (its
// key, its value and its links in insertion order), and a table of key hashes beside a table of
// entry pointers, both made on the first insert and replaced by tables twice the size when they
// would be more than three-quarters full. The table is probed linearly in Robin Hood order (an
// entry further from its home slot takes the slot of one nearer to its own), so a lookup stops at
// the first slot whose entry lies nearer to its home than the key would. Entries never move: a
// reference to a value stays valid until its entry is erased.
//
// Keys match by keys_match and are found by Variant::hash, which hashes a String and a StringName
// of one text alike.

#include "godot_cpp/variant/variant.hpp"

#include <cstdint>
#include <memory>

namespace godot::variant_internal {

class VariantMap {
public:
	struct Entry {
		Variant key;
		Variant value;
		Entry *previous = nullptr;
		Entry *next = nullptr;

		explicit Entry(const Variant &p_key) :
				key(p_key) {}
	};

	VariantMap() = default;
	VariantMap(const VariantMap &) = delete;
	VariantMap &operator=(const VariantMap &) = delete;
	~VariantMap();

	uint32_t size() const { return count; }
	bool is_empty() const { return count == 0; }

	// The entries in insertion order: for (const Entry *e = map.first(); e; e = e->next).
	const Entry *first() const { return head; }

	// The value stored under p_key, or null.
	Variant *lookup(const Variant &p_key);
	const Variant *lookup(const Variant &p_key) const;

	// The value stored under p_key; a missing key is added last with a nil value (r_added says so).
	Variant &get_or_add(const Variant &p_key, bool &r_added);

	// False when the key is missing; the other entries keep their order.
	bool erase(const Variant &p_key);

	// Frees every entry; the tables stay for the next inserts.
	void clear();

private:
	std::unique_ptr<uint32_t[]> hashes; // EMPTY marks a free slot
	std::unique_ptr<Entry *[]> slots;
	uint32_t capacity = 0; // a power of two once the tables exist
	uint32_t count = 0;
	Entry *head = nullptr;
	Entry *tail = nullptr;

	uint32_t home_of(uint32_t p_hash) const;
	uint32_t distance_from_home(uint32_t p_slot) const;
	uint32_t find_slot(const Variant &p_key, uint32_t p_hash) const;
	void place(uint32_t p_hash, Entry *p_entry);
	void make_room_for_one();
	void unlink(Entry *p_entry);
	static void free_entries(Entry *p_first);
};

} // namespace godot::variant_internal
