#pragma once

// The engine's RefCounted: an object that dies with its last reference.
//
// A new object has a count of 1 that no reference owns yet. init_ref() is what the first
// reference calls: it takes that count over (so the first Ref holds a count of 1) and behaves as
// reference() afterwards. reference() fails once the count has reached 0 (the object is dying).
// unreference() answers true when the count reached 0: the caller then frees the object with
// memdelete. Counts are atomic.

#include <godot_cpp/classes/object.hpp>

#include <atomic>
#include <cstdint>

namespace godot {

class RefCounted : public Object {
	GDEXTENSION_CLASS(RefCounted, Object)

	std::atomic<uint32_t> _refcount{ 1 };
	std::atomic<uint32_t> _refcount_init{ 1 };

public:
	RefCounted();
	~RefCounted() override;

	bool init_ref();
	bool reference();
	bool unreference();
	int32_t get_reference_count() const;
	// True once a reference has taken over the initial count.
	bool is_referenced() const { return _refcount_init.load(std::memory_order_acquire) != 1; }
};

} // namespace godot

// memnew of a RefCounted class answers a Ref (godot-cpp 4.7).
#include <godot_cpp/classes/ref.hpp>
