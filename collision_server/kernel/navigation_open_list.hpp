#pragma once

// The path search's open list: node indices in one sequence, taken from the front; a new node goes
// before the first entry whose present f is at least its own. Entries never move: a node whose f
// falls later keeps its place, so the sequence is not sorted by present f, and the place of a new
// node is the first position where the running maximum of the present f values reaches its f.
//
// The sequence is kept in blocks of a few dozen entries, each with a bound that is at least the
// present f of every entry in it. f values only fall, so a bound stays true without being told;
// an insertion skips every block whose bound lies below the new f, scans the first block that may
// hold the place, and tightens that block's bound when it does not.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace ostrel::kernel {

class NavigationOpenList {
public:
	bool is_empty() const { return count == 0; }

	int32_t pop_front() {
		Block &block = blocks[first];
		const int32_t node = block.entries[block.head++];
		count--;
		if (block.head == block.entries.size()) {
			block.entries.clear();
			block.head = 0;
			bounds[first] = LOWEST;
			first++;
			drop_spent_blocks();
		}
		return node;
	}

	// Inserts p_node, whose f is p_f, before the first entry whose present f (p_f_of(entry)) is at
	// least p_f, or at the end.
	template <typename FOf>
	void insert(int32_t p_node, double p_f, const FOf &p_f_of) {
		count++;
		for (size_t index = first; index < blocks.size(); index++) {
			if (bounds[index] < p_f) {
				continue;
			}
			Block &block = blocks[index];
			const auto place = std::find_if(block.entries.begin() + std::ptrdiff_t(block.head), block.entries.end(),
					[&](int32_t p_entry) { return p_f_of(p_entry) >= p_f; });
			if (place != block.entries.end()) {
				block.entries.insert(place, p_node);
				split_if_full(index);
				return;
			}
			bounds[index] = present_maximum(block, p_f_of);
		}
		append(p_node, p_f);
	}

private:
	static constexpr size_t BLOCK_SIZE = 48; // a block splits in two when it holds twice this
	static constexpr double LOWEST = -std::numeric_limits<double>::infinity();

	struct Block {
		std::vector<int32_t> entries; // the live entries are those from head on
		size_t head = 0;

		size_t size() const { return entries.size() - head; }
	};

	template <typename FOf>
	static double present_maximum(const Block &p_block, const FOf &p_f_of) {
		double maximum = LOWEST;
		for (size_t k = p_block.head; k < p_block.entries.size(); k++) {
			maximum = std::max(maximum, p_f_of(p_block.entries[k]));
		}
		return maximum;
	}

	void append(int32_t p_node, double p_f) {
		if (first == blocks.size() || blocks.back().size() >= BLOCK_SIZE) {
			blocks.emplace_back();
			bounds.push_back(LOWEST);
		}
		blocks.back().entries.push_back(p_node);
		bounds.back() = std::max(bounds.back(), p_f);
	}

	// The entry just inserted lies below the block's bound, so both halves keep that bound.
	void split_if_full(size_t p_index) {
		Block &full = blocks[p_index];
		if (full.size() < 2 * BLOCK_SIZE) {
			return;
		}
		const auto live = full.entries.begin() + std::ptrdiff_t(full.head);
		const auto middle = live + std::ptrdiff_t(BLOCK_SIZE);
		Block second;
		second.entries.assign(middle, full.entries.end());
		full.entries.erase(middle, full.entries.end());
		full.entries.erase(full.entries.begin(), live);
		full.head = 0;
		blocks.insert(blocks.begin() + std::ptrdiff_t(p_index + 1), std::move(second));
		bounds.insert(bounds.begin() + std::ptrdiff_t(p_index + 1), bounds[p_index]);
	}

	// Blocks before first are empty; they are removed once they are half the list.
	void drop_spent_blocks() {
		if (2 * first < blocks.size()) {
			return;
		}
		blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(first));
		bounds.erase(bounds.begin(), bounds.begin() + std::ptrdiff_t(first));
		first = 0;
	}

	std::vector<Block> blocks;
	std::vector<double> bounds; // bounds[i] >= the present f of every live entry of blocks[i]
	size_t first = 0; // the first block that may hold live entries
	size_t count = 0;
};

} // namespace ostrel::kernel
