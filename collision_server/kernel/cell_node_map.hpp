#pragma once

// The path search's map from a cell (its row-major index) to the index of the cell's node: open
// addressing with linear probing, sized for the nodes one search generates rather than for the
// grid, so that a short search on a large grid stays small.

#include <cstdint>
#include <vector>

namespace ostrel::kernel {

class CellNodeMap {
public:
	CellNodeMap() { slots.resize(INITIAL_CAPACITY); }

	// The node of a cell, or -1.
	int32_t find(int64_t p_cell) const {
		for (size_t slot = slot_of(p_cell);; slot = (slot + 1) & mask()) {
			const Slot &entry = slots[slot];
			if (entry.cell == p_cell) {
				return entry.node;
			}
			if (entry.cell == EMPTY) {
				return -1;
			}
		}
	}

	// Enters a cell that has no node yet.
	void insert(int64_t p_cell, int32_t p_node) {
		if (2 * (count + 1) > slots.size()) {
			grow();
		}
		place(p_cell, p_node);
		count++;
	}

private:
	static constexpr int64_t EMPTY = -1;
	static constexpr size_t INITIAL_CAPACITY = 256; // a power of two

	struct Slot {
		int64_t cell = EMPTY;
		int32_t node = -1;
	};

	size_t mask() const { return slots.size() - 1; }

	size_t slot_of(int64_t p_cell) const {
		// Fibonacci hashing: neighbouring cells spread over the table.
		return static_cast<size_t>((static_cast<uint64_t>(p_cell) * 0x9E3779B97F4A7C15ull) >> 32) & mask();
	}

	void place(int64_t p_cell, int32_t p_node) {
		size_t slot = slot_of(p_cell);
		while (slots[slot].cell != EMPTY) {
			slot = (slot + 1) & mask();
		}
		slots[slot] = { p_cell, p_node };
	}

	void grow() {
		std::vector<Slot> old(slots.size() * 2);
		old.swap(slots);
		for (const Slot &entry : old) {
			if (entry.cell != EMPTY) {
				place(entry.cell, entry.node);
			}
		}
	}

	std::vector<Slot> slots;
	size_t count = 0;
};

} // namespace ostrel::kernel
