#pragma once

// The common shape of the engine's packed arrays: a value type over a copy-on-write buffer.
// Copies share one buffer until one of them writes (ptrw, set, resize, append, non-const
// operator[]); the writer then takes a private copy, so the other holders never see the change.

#include "godot_cpp/core/error_macros.hpp"
#include "stand_in/engine_calls.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace godot {

template <typename Self, typename T>
class PackedArray {
	struct Buffer {
		std::atomic<int> holders{ 1 };
		std::vector<T> elements;
	};

	[[no_unique_address]] stand_in::crossing::CountedLifetime _lifetime;
	Buffer *_buffer = nullptr; // null while empty and never written

	// Buffers are made, copied and freed on the engine's side.
	void release() {
		const stand_in::crossing::EngineSide engine_side;
		if (_buffer && _buffer->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
			delete _buffer;
		}
		_buffer = nullptr;
	}

	// Makes this array the only holder of its buffer, copying the elements if it was shared.
	std::vector<T> &writable() {
		const stand_in::crossing::EngineSide engine_side;
		if (_buffer == nullptr) {
			_buffer = new Buffer;
		} else if (_buffer->holders.load(std::memory_order_acquire) != 1) {
			Buffer *own = new Buffer;
			own->elements = _buffer->elements;
			release();
			_buffer = own;
		}
		return _buffer->elements;
	}

	const std::vector<T> &readable() const {
		static const std::vector<T> empty;
		return _buffer ? _buffer->elements : empty;
	}

	// An index outside the array prints the engine's index error; the access then reaches a
	// scratch element instead of memory outside the buffer.
	bool in_range(int64_t p_index) const {
		const int64_t count = int64_t(readable().size());
		if (p_index >= 0 && p_index < count) {
			return true;
		}
		const stand_in::crossing::EngineSide engine_side;
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_index, count, "p_index", "size()");
		return false;
	}
	static T &scratch() {
		thread_local T element;
		element = T();
		return element;
	}

public:
	using value_type = T;

	PackedArray() = default;
	PackedArray(std::initializer_list<T> p_elements) { writable().assign(p_elements); }
	PackedArray(const PackedArray &p_other) :
			_buffer(p_other._buffer) {
		if (_buffer) {
			_buffer->holders.fetch_add(1, std::memory_order_relaxed);
		}
	}
	PackedArray(PackedArray &&p_other) noexcept :
			_lifetime(std::move(p_other._lifetime)), _buffer(p_other._buffer) { p_other._buffer = nullptr; }
	PackedArray &operator=(const PackedArray &p_other) {
		if (this != &p_other) {
			PackedArray copy(p_other);
			std::swap(_buffer, copy._buffer);
		}
		return *this;
	}
	PackedArray &operator=(PackedArray &&p_other) noexcept {
		std::swap(_buffer, p_other._buffer);
		return *this;
	}
	~PackedArray() { release(); }

	int64_t size() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return int64_t(readable().size()); }
	bool is_empty() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return readable().empty(); }
	// Element access is an engine call each time (packed_*_array_operator_index); reading or
	// writing through the pointer it answers is free.
	const T *ptr() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return readable().data(); }
	T *ptrw() { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return writable().data(); }
	const T &operator[](int64_t p_index) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return in_range(p_index) ? readable()[size_t(p_index)] : scratch(); }
	T &operator[](int64_t p_index) { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return in_range(p_index) ? writable()[size_t(p_index)] : scratch(); }
	// godot-cpp's iterators: begin is ptrw (or ptr), end is that plus size, two calls.
	const T *begin() const { return ptr(); }
	const T *end() const { const T *first = ptr(); return first + size(); }

	int64_t resize(int64_t p_size) {
		GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
		if (p_size < 0) {
			return 31; // ERR_INVALID_PARAMETER
		}
		writable().resize(size_t(p_size));
		return 0;
	}
	void set(int64_t p_index, const T &p_value) {
		GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
		if (in_range(p_index)) {
			writable()[size_t(p_index)] = p_value;
		}
	}
	bool push_back(const T &p_value) {
		GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
		writable().push_back(p_value);
		return true;
	}
	bool append(const T &p_value) { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return push_back(p_value); }
	void clear() {
		GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
		release();
	}
	bool has(const T &p_value) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return std::find(begin(), end(), p_value) != end(); }
	int64_t find(const T &p_value, int64_t p_from = 0) const {
		GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
		const std::vector<T> &elements = readable();
		for (size_t i = size_t(std::max<int64_t>(p_from, 0)); i < elements.size(); i++) {
			if (elements[i] == p_value) {
				return i;
			}
		}
		return -1;
	}

	Self duplicate() const {
		GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
		Self copy;
		if (!is_empty()) {
			copy.writable() = readable();
		}
		return copy;
	}

	// Element-wise ==, so a NaN element makes two arrays differ.
	bool operator==(const PackedArray &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return readable() == p_other.readable(); }
	bool operator!=(const PackedArray &p_other) const { return !(*this == p_other); }
};

} // namespace godot
