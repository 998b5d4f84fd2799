#pragma once

// The frame's deletion queue, which Node::queue_free fills and stand_in::flush_frame empties.

#include <cstdint>

namespace godot::stand_in::internal {

void queue_deletion(uint64_t p_object_id);

} // namespace godot::stand_in::internal
