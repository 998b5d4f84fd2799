#pragma once

// The code points of a String, shared between copies as the engine shares them: one heap block per
// distinct text (a header with an atomic reference count, then the code points and a NUL). A copy
// takes a reference, a move steals the block, the last release frees it, and every write first
// makes the block its own if another String still refers to it. The empty text holds no block.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace godot::stand_in {

class SharedCodePoints {
	struct Block {
		std::atomic<uint32_t> references;
		size_t length;
		size_t capacity; // code points that fit before the NUL

		char32_t *code_points() { return reinterpret_cast<char32_t *>(this + 1); }
	};
	static_assert(sizeof(Block) % alignof(char32_t) == 0);

	Block *_block = nullptr;

	// A block of its own holding p_first then p_second, with room for p_capacity code points;
	// null when there is nothing to hold.
	static Block *make_block(std::u32string_view p_first, std::u32string_view p_second, size_t p_capacity);
	bool owns_block() const { return _block && _block->references.load(std::memory_order_acquire) == 1; }
	void release() noexcept;
	// Makes the block this text's own with room for p_capacity code points, keeping the text.
	void own(size_t p_capacity);
	size_t grown_capacity(size_t p_length) const;

public:
	SharedCodePoints() = default;
	explicit SharedCodePoints(std::u32string_view p_code_points);
	static SharedCodePoints joined(std::u32string_view p_first, std::u32string_view p_second);
	SharedCodePoints(const SharedCodePoints &p_other) noexcept;
	SharedCodePoints(SharedCodePoints &&p_other) noexcept :
			_block(p_other._block) { p_other._block = nullptr; }
	SharedCodePoints &operator=(const SharedCodePoints &p_other) noexcept;
	SharedCodePoints &operator=(SharedCodePoints &&p_other) noexcept;
	~SharedCodePoints() { release(); }

	size_t size() const { return _block ? _block->length : 0; }
	bool empty() const { return size() == 0; }
	// NUL-terminated, also when empty.
	const char32_t *c_str() const;
	std::u32string_view view() const { return { c_str(), size() }; }
	bool shares_with(const SharedCodePoints &p_other) const { return _block == p_other._block; }

	// Writes. Each makes the block this text's own first.
	char32_t *write();
	// Keeps the first p_length code points; new ones are U+0000. Answers write().
	char32_t *resize(size_t p_length);
	void append(std::u32string_view p_code_points);
};

} // namespace godot::stand_in
