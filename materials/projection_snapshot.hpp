#pragma once

// OstrelProjectionSnapshot: proof that the source meshes of a set of projection copies have not
// changed since it was captured. It remembers, per mirror record, the source node's instance id,
// its mesh's instance id and its global transform; valid() answers whether every remembered
// source is still alive, unchanged and acceptable. A snapshot made directly by a script holds no
// sources, and is therefore always valid.

#include "binding_keys.hpp"

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <cstdint>
#include <vector>

namespace ostrel {

// Whether every mirror record's copy still matches its source (the same mesh object and global
// transform) and both are of the kind the projection pass mirrors. Changes nothing.
bool projection_chunks_match(const BindingKeys &p_keys, const godot::Array &p_records);

class OstrelProjectionSnapshot : public godot::RefCounted {
	GDCLASS(OstrelProjectionSnapshot, godot::RefCounted)

public:
	// Remembers the source of every record, which projection_chunks_match accepted; answers false
	// as soon as a source has no mesh.
	bool capture_sources(const godot::Array &p_records);

	bool valid() const;

protected:
	static void _bind_methods();

private:
	struct SourceState {
		uint64_t source_id = 0;
		uint64_t mesh_id = 0;
		godot::Transform3D transform;
	};
	std::vector<SourceState> sources;
};

} // namespace ostrel
