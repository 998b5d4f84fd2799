#include "variant_map.hpp"

#include "variant_internal.hpp"

#include <algorithm>
#include <utility>

namespace godot::variant_internal {

namespace {

constexpr uint32_t EMPTY = 0;
constexpr uint32_t FIRST_CAPACITY = 32;

// A key's hash as the table stores it: never EMPTY.
uint32_t stored_hash(const Variant &p_key) {
	const uint32_t hash = p_key.hash();
	return hash == EMPTY ? EMPTY + 1 : hash;
}

} // namespace

// Hashes of nearby values (small integers, texts differing in their last letter) spread over the
// whole table: the middle bits of a multiplication by the golden ratio.
uint32_t VariantMap::home_of(uint32_t p_hash) const {
	return uint32_t((uint64_t(p_hash) * 0x9e3779b97f4a7c15ull) >> 32) & (capacity - 1);
}

uint32_t VariantMap::distance_from_home(uint32_t p_slot) const {
	return (p_slot - home_of(hashes[p_slot])) & (capacity - 1);
}

// The slot holding p_key, or capacity when the key is missing.
uint32_t VariantMap::find_slot(const Variant &p_key, uint32_t p_hash) const {
	if (count == 0) {
		return capacity;
	}
	const uint32_t mask = capacity - 1;
	for (uint32_t slot = home_of(p_hash), probed = 0;; slot = (slot + 1) & mask, probed++) {
		if (hashes[slot] == EMPTY || distance_from_home(slot) < probed) {
			return capacity;
		}
		if (hashes[slot] == p_hash && keys_match(slots[slot]->key, p_key)) {
			return slot;
		}
	}
}

// Walks from the home slot to the first free one; an entry nearer to its home than the one being
// placed gives up its slot and is carried on instead.
void VariantMap::place(uint32_t p_hash, Entry *p_entry) {
	const uint32_t mask = capacity - 1;
	uint32_t hash = p_hash;
	Entry *entry = p_entry;
	for (uint32_t slot = home_of(hash), probed = 0;; slot = (slot + 1) & mask, probed++) {
		if (hashes[slot] == EMPTY) {
			hashes[slot] = hash;
			slots[slot] = entry;
			return;
		}
		const uint32_t resident = distance_from_home(slot);
		if (resident < probed) {
			std::swap(hash, hashes[slot]);
			std::swap(entry, slots[slot]);
			probed = resident;
		}
	}
}

void VariantMap::make_room_for_one() {
	if (uint64_t(count + 1) * 4 <= uint64_t(capacity) * 3) {
		return;
	}
	const uint32_t old_capacity = capacity;
	const std::unique_ptr<uint32_t[]> old_hashes = std::move(hashes);
	const std::unique_ptr<Entry *[]> old_slots = std::move(slots);
	capacity = old_capacity == 0 ? FIRST_CAPACITY : old_capacity * 2;
	hashes = std::make_unique<uint32_t[]>(capacity);
	slots = std::make_unique<Entry *[]>(capacity);
	for (uint32_t slot = 0; slot < old_capacity; slot++) {
		if (old_hashes[slot] != EMPTY) {
			place(old_hashes[slot], old_slots[slot]);
		}
	}
}

void VariantMap::unlink(Entry *p_entry) {
	(p_entry->previous ? p_entry->previous->next : head) = p_entry->next;
	(p_entry->next ? p_entry->next->previous : tail) = p_entry->previous;
}

const Variant *VariantMap::lookup(const Variant &p_key) const {
	const uint32_t slot = find_slot(p_key, stored_hash(p_key));
	return slot == capacity ? nullptr : &slots[slot]->value;
}

Variant *VariantMap::lookup(const Variant &p_key) {
	return const_cast<Variant *>(std::as_const(*this).lookup(p_key));
}

Variant &VariantMap::get_or_add(const Variant &p_key, bool &r_added) {
	const uint32_t hash = stored_hash(p_key);
	const uint32_t found = find_slot(p_key, hash);
	r_added = found == capacity;
	if (!r_added) {
		return slots[found]->value;
	}
	make_room_for_one();
	Entry *entry = new Entry(p_key);
	entry->previous = tail;
	(tail ? tail->next : head) = entry;
	tail = entry;
	place(hash, entry);
	count++;
	return entry->value;
}

// The entries after the freed slot that are away from their home move one slot back, so that no
// lookup stops early at the gap.
bool VariantMap::erase(const Variant &p_key) {
	uint32_t slot = find_slot(p_key, stored_hash(p_key));
	if (slot == capacity) {
		return false;
	}
	Entry *entry = slots[slot];
	const uint32_t mask = capacity - 1;
	for (uint32_t next = (slot + 1) & mask; hashes[next] != EMPTY && distance_from_home(next) != 0; slot = next, next = (next + 1) & mask) {
		hashes[slot] = hashes[next];
		slots[slot] = slots[next];
	}
	hashes[slot] = EMPTY;
	slots[slot] = nullptr;
	unlink(entry);
	count--;
	delete entry; // last: a value's destruction may reach this map again
	return true;
}

void VariantMap::free_entries(Entry *p_first) {
	for (Entry *entry = p_first; entry != nullptr;) {
		Entry *next = entry->next;
		delete entry;
		entry = next;
	}
}

VariantMap::~VariantMap() {
	free_entries(head);
}

// The map is emptied before the entries are freed: a value's destruction may reach it again.
void VariantMap::clear() {
	Entry *entries = head;
	head = nullptr;
	tail = nullptr;
	count = 0;
	if (hashes) {
		std::fill_n(hashes.get(), capacity, EMPTY);
	}
	free_entries(entries);
}

} // namespace godot::variant_internal
