#pragma once

// Prop preparation: for each prop record, whether the prop is on screen, the metadata the material
// walk reads when it binds the prop (on-screen flag, actor lighting, local diffuse), the record's
// torch colour and a light pool entry for every prop with a light. A record the pass does not
// handle natively stops it at that record's index; the script handles it and calls again from the
// next one.

#include "projection_culling.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>

#include <cstdint>

namespace ostrel {

struct PropPass {
	godot::Array records;
	godot::Dictionary pools; // light pool entries by the prop node's instance id
	godot::Array planes; // the view plane list
	godot::Array shadow_planes; // read only when shadows is set
	bool shadows = false;
	Torch torch;
	int64_t start = 0;
	// The ordered forms append the instance id of every prop given a pool entry, in record order.
	godot::Array *draw_ids = nullptr;
	// The owned form accepts scripted prop nodes and a record's precomputed "projection".
	bool owned = false;
};

// Answers the size of the records when every record from start on was handled or skipped, else
// the index of the first record left to the script (or start when the arguments are refused).
int64_t prepare_props(const PropPass &p_pass);

} // namespace ostrel
