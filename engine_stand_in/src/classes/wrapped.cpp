/*
 * Gives each new object its class identity and free function through a thread-local slot.
 * set_construct_info must fill it on the same thread just before construction, because the Wrapped
 * constructor takes the values and empties it.
 */
#include "godot_cpp/classes/wrapped.hpp"

#include "godot_cpp/core/error_macros.hpp"

namespace godot {

namespace {

struct ConstructInfo {
	const internal::ClassIdentity *identity = nullptr;
	internal::InstanceFree free = nullptr;
};

thread_local ConstructInfo constructing;

} // namespace

void internal::set_construct_info(const ClassIdentity *p_identity, InstanceFree p_free) {
	constructing.identity = p_identity;
	constructing.free = p_free;
}

Wrapped::Wrapped() {
	// An empty slot means that nothing prepared this construction.
	if (constructing.identity == nullptr) {
		CRASH_NOW_MSG("BUG: Godot Object created without binding callbacks. Did you forget to use memnew()?");
	}
	_gde_identity = constructing.identity;
	_gde_free = constructing.free;
	// Taken: an object that this one's constructor creates sets its own.
	constructing = ConstructInfo();
}

Wrapped::~Wrapped() = default;

} // namespace godot
