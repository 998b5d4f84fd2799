#pragma once

// The common shape of the engine's packed arrays: a value type over a copy-on-write buffer.
// Copies share one buffer until one of them writes (ptrw, set, resize, append, non-const
// operator[]); the writer then takes a private copy, so the other holders never see the change.

#include "godot_cpp/core/error_macros.hpp"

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

	Buffer *_buffer = nullptr; // null while empty and never written

	void release() {
		if (_buffer && _buffer->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
			delete _buffer;
		}
		_buffer = nullptr;
	}

	// Makes this array the only holder of its buffer, copying the elements if it was shared.
	std::vector<T> &writable() {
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
		if (p_index >= 0 && p_index < size()) {
			return true;
		}
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_index, size(), "p_index", "size()");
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
			_buffer(p_other._buffer) { p_other._buffer = nullptr; }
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

	int64_t size() const { return int64_t(readable().size()); }
	bool is_empty() const { return readable().empty(); }
	const T *ptr() const { return readable().data(); }
	T *ptrw() { return writable().data(); }
	const T &operator[](int64_t p_index) const { return in_range(p_index) ? readable()[size_t(p_index)] : scratch(); }
	T &operator[](int64_t p_index) { return in_range(p_index) ? writable()[size_t(p_index)] : scratch(); }
	const T *begin() const { return ptr(); }
	const T *end() const { return ptr() + size(); }

	int64_t resize(int64_t p_size) {
		if (p_size < 0) {
			return 31; // ERR_INVALID_PARAMETER
		}
		writable().resize(size_t(p_size));
		return 0;
	}
	void set(int64_t p_index, const T &p_value) {
		if (in_range(p_index)) {
			writable()[size_t(p_index)] = p_value;
		}
	}
	bool push_back(const T &p_value) {
		writable().push_back(p_value);
		return true;
	}
	bool append(const T &p_value) { return push_back(p_value); }
	void clear() { release(); }
	bool has(const T &p_value) const { return std::find(begin(), end(), p_value) != end(); }
	int64_t find(const T &p_value, int64_t p_from = 0) const {
		for (int64_t i = std::max<int64_t>(p_from, 0); i < size(); i++) {
			if ((*this)[i] == p_value) {
				return i;
			}
		}
		return -1;
	}

	Self duplicate() const {
		Self copy;
		if (!is_empty()) {
			copy.writable() = readable();
		}
		return copy;
	}

	// Element-wise ==, so a NaN element makes two arrays differ.
	bool operator==(const PackedArray &p_other) const { return readable() == p_other.readable(); }
	bool operator!=(const PackedArray &p_other) const { return !(*this == p_other); }
};

} // namespace godot
