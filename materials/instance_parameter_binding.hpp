#pragma once

// Binding of the six per-instance shader parameters of a mesh node, against the caller's cache of
// the values last written (the entry's "parameters" Array, one slot per parameter).

#include "binding_keys.hpp"

#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>

#include <cstdint>

namespace godot {
class MeshInstance3D;
}

namespace ostrel {

// The lighting context a node is bound with.
struct InstanceContext {
	bool actor = false;
	godot::Color local;
	int64_t band = 0;
	double ambient = 0.0;
	bool debug_unlit = false;
};

// Accepts the node when it and every surface material are of the kind the fast path understands,
// then writes each parameter whose cached value differs and replaces the cache. Answers false,
// having changed nothing, when anything about the node, its entry in p_bound or a material is
// unusual.
bool bind_instance_parameters(const BindingKeys &p_keys, godot::MeshInstance3D *p_node, const godot::Dictionary &p_bound, const InstanceContext &p_context);

} // namespace ostrel
