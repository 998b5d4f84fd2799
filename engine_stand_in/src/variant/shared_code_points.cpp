#include "stand_in/shared_code_points.hpp"

#include <algorithm>
#include <new>

namespace godot::stand_in {

namespace {

// What an empty text points at. Only its NUL is ever read; nothing may write through it.
char32_t empty_text[1] = { 0 };

} // namespace

SharedCodePoints::Block *SharedCodePoints::make_block(std::u32string_view p_first, std::u32string_view p_second, size_t p_capacity) {
	const size_t length = p_first.size() + p_second.size();
	if (length == 0 && p_capacity == 0) {
		return nullptr;
	}
	p_capacity = std::max(p_capacity, length);
	void *memory = ::operator new(sizeof(Block) + (p_capacity + 1) * sizeof(char32_t));
	Block *block = ::new (memory) Block{ 1, length, p_capacity };
	char32_t *end = std::copy(p_second.begin(), p_second.end(), std::copy(p_first.begin(), p_first.end(), block->code_points()));
	*end = 0;
	return block;
}

void SharedCodePoints::release() noexcept {
	// The last owner must see every other owner's reads finished before it frees the block.
	if (_block && _block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		::operator delete(_block);
	}
	_block = nullptr;
}

void SharedCodePoints::own(size_t p_capacity) {
	if ((owns_block() && _block->capacity >= p_capacity) || (!_block && p_capacity == 0)) {
		return;
	}
	Block *block = make_block(view(), {}, p_capacity);
	release();
	_block = block;
}

SharedCodePoints::SharedCodePoints(std::u32string_view p_code_points) :
		_block(make_block(p_code_points, {}, 0)) {}

SharedCodePoints SharedCodePoints::joined(std::u32string_view p_first, std::u32string_view p_second) {
	SharedCodePoints joined;
	joined._block = make_block(p_first, p_second, 0);
	return joined;
}

SharedCodePoints::SharedCodePoints(const SharedCodePoints &p_other) noexcept :
		_block(p_other._block) {
	if (_block) {
		_block->references.fetch_add(1, std::memory_order_relaxed);
	}
}

SharedCodePoints &SharedCodePoints::operator=(const SharedCodePoints &p_other) noexcept {
	if (_block != p_other._block) {
		if (p_other._block) {
			p_other._block->references.fetch_add(1, std::memory_order_relaxed);
		}
		release();
		_block = p_other._block;
	}
	return *this;
}

SharedCodePoints &SharedCodePoints::operator=(SharedCodePoints &&p_other) noexcept {
	if (this != &p_other) {
		release();
		_block = p_other._block;
		p_other._block = nullptr;
	}
	return *this;
}

const char32_t *SharedCodePoints::c_str() const {
	return _block ? _block->code_points() : empty_text;
}

char32_t *SharedCodePoints::write() {
	own(size());
	return _block ? _block->code_points() : empty_text;
}

char32_t *SharedCodePoints::resize(size_t p_length) {
	if (p_length == 0) {
		release();
		return empty_text;
	}
	const size_t length = size();
	own(grown_capacity(p_length));
	char32_t *code_points = _block->code_points();
	std::fill(code_points + std::min(length, p_length), code_points + p_length, char32_t(0));
	_block->length = p_length;
	code_points[p_length] = 0;
	return code_points;
}

// p_code_points may lie in this text's own block: it is read before that block is released.
void SharedCodePoints::append(std::u32string_view p_code_points) {
	if (p_code_points.empty()) {
		return;
	}
	const size_t length = size();
	const size_t total = length + p_code_points.size();
	if (owns_block() && _block->capacity >= total) {
		char32_t *end = std::copy(p_code_points.begin(), p_code_points.end(), _block->code_points() + length);
		*end = 0;
		_block->length = total;
		return;
	}
	Block *block = make_block(view(), p_code_points, grown_capacity(total));
	release();
	_block = block;
}

// Growing doubles the room at least, so that a text built by appending is copied O(log n) times.
size_t SharedCodePoints::grown_capacity(size_t p_length) const {
	return _block && p_length > _block->capacity ? std::max(p_length, 2 * _block->capacity) : p_length;
}

} // namespace godot::stand_in
