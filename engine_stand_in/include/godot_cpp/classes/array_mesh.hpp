#pragma once

// The engine's ArrayMesh: a mesh built from vertex arrays, one surface per call.

#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/variant/array.hpp>

namespace godot {

class ArrayMesh : public Mesh {
	GDEXTENSION_CLASS(ArrayMesh, Mesh)

public:
	// p_arrays holds Mesh::ARRAY_MAX slots; the stand-in keeps only the new surface (no material).
	void add_surface_from_arrays(Mesh::PrimitiveType p_primitive, const Array &p_arrays);
	void clear_surfaces();
};

} // namespace godot
