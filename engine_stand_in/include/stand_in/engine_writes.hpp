#pragma once

// A log of the writes the stand-in's scene and resource classes receive (setters of nodes, meshes
// and materials), so that tests can tell a write that had to happen from one that should not.
// Library code never includes this header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace godot::stand_in {

struct EngineWrite {
	uint64_t object_id = 0; // the object written to
	std::string property; // the setter without "set_", e.g. "instance_shader_parameter"
	std::string name; // the parameter's name for named parameters, else empty
};

// Every write since the last clear, oldest first.
std::vector<EngineWrite> engine_writes();
std::size_t engine_write_count();
void clear_engine_writes();

// What the setters call.
void record_engine_write(uint64_t p_object_id, const char *p_property, std::string p_name = std::string());

} // namespace godot::stand_in
