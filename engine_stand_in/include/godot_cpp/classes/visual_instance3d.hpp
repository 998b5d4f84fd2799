#pragma once

// The engine's VisualInstance3D: a 3D node drawn by the renderer, with render layers and a
// sorting offset.

#include <godot_cpp/classes/node3d.hpp>

#include <cstdint>

namespace godot {

class VisualInstance3D : public Node3D {
	GDEXTENSION_CLASS(VisualInstance3D, Node3D)

public:
	void set_layer_mask(uint32_t p_mask);
	uint32_t get_layer_mask() const;
	void set_sorting_offset(float p_offset);
	float get_sorting_offset() const;

private:
	uint32_t layer_mask = 1;
	float sorting_offset = 0.0f;
};

} // namespace godot
