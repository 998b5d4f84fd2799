#include "godot_cpp/classes/ref_counted.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/core/class_db.hpp"

namespace godot {

namespace {

// Adds one unless the count is 0: a dying object takes no new reference. Answers the new count,
// or 0 when nothing was added.
uint32_t increment_unless_zero(std::atomic<uint32_t> &p_count) {
	uint32_t value = p_count.load(std::memory_order_relaxed);
	while (value != 0) {
		if (p_count.compare_exchange_weak(value, value + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
			return value + 1;
		}
	}
	return 0;
}

// Takes one unless the count is already 0. Answers true when this call brought it to 0.
bool decrement_to_zero(std::atomic<uint32_t> &p_count) {
	uint32_t value = p_count.load(std::memory_order_relaxed);
	while (value != 0) {
		if (p_count.compare_exchange_weak(value, value - 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
			return value == 1;
		}
	}
	return false;
}

} // namespace

RefCounted::RefCounted() :
		Object(true) {}

RefCounted::~RefCounted() = default;

bool RefCounted::init_ref() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	if (!reference()) {
		return false;
	}
	if (!is_referenced() && decrement_to_zero(_refcount_init)) {
		// The first reference takes over the initial count, which reference() just doubled.
		unreference();
	}
	return true;
}

bool RefCounted::reference() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return increment_unless_zero(_refcount) != 0;
}

bool RefCounted::unreference() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return decrement_to_zero(_refcount);
}

int32_t RefCounted::get_reference_count() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return int32_t(_refcount.load(std::memory_order_acquire));
}

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(RefCounted);

} // namespace godot
