#pragma once

// The particle emitter scan: once a frame, the emitters of a scene worth updating, collected from
// a pre-order node list. Subtrees that are not candidates, auxiliary, ground-bound or hidden are
// passed over in one jump; emitters are recognised by their point list or a "PARTICLE" tag, and
// flagged ones are culled against the view before they are appended to the caller's models.

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>

#include <cstdint>

namespace ostrel {

// Bits of a node's flag word.
enum EmitterFlag : int32_t {
	EMITTER_AUXILIARY_CHECK = 0x01,
	EMITTER_GROUND_CHECK = 0x02,
	EMITTER_POINTS_CHECK = 0x04,
	EMITTER_CULL_CHECK = 0x10,
	EMITTER_CANDIDATE = 0x20,
};

struct EmitterScan {
	godot::Array nodes;
	godot::PackedInt32Array ends;
	godot::PackedInt32Array flags;
	godot::Array tags; // per node, an Array of tag nodes
	godot::Array models; // the emitters found are appended here
	int64_t start = 0;
	godot::Array planes;
	bool standard_projection = false; // the plane test is allowed only with a standard projection
};

// Answers the size of the nodes when the walk finished, the index of a node left to the script,
// or start itself when the arguments are unusable.
int64_t scan_particle_emitters(const EmitterScan &p_scan);

} // namespace ostrel
