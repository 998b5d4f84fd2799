#pragma once

// One fuzzing session: a fresh pool of objects (two instances of every class both libraries
// register, engine nodes in and out of a scene tree, meshes, materials, a random generator, a
// scripted object, a freed node), then calls of bound methods chosen by the bytes, each result
// going back into the pool for later calls. Every engine print and every object left alive at the
// end is a fault.

#include "byte_source.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace fuzz {

struct SessionReport {
	size_t calls = 0;
	std::vector<std::string> faults; // empty when the session found nothing
};

// Loads both libraries into this process once (later calls do nothing).
void load_libraries();

// The extension classes of both libraries and their bound methods, in registration order.
std::map<std::string, std::vector<std::string>> registered_methods();

SessionReport run_session(ByteSource &p_bytes);

// Calls made so far in this process, per "Class.method".
const std::map<std::string, size_t> &calls_per_method();

} // namespace fuzz
