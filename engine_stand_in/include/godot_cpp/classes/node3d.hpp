#pragma once

// The engine's Node3D: a node with a transform and a visibility flag.
//
// Its 3D parent is its parent when that is a Node3D and the node is inside the tree; a plain Node
// parent, or being outside the tree, leaves it without one. Global transforms and visibility in
// the tree follow 3D parents only. Reading the global transform outside the tree is an engine
// error that answers the identity.

#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {

class Node3D : public Node {
	GDEXTENSION_CLASS(Node3D, Node)

public:
	void set_visible(bool p_visible);
	bool is_visible() const;
	bool is_visible_in_tree() const;
	void show();
	void hide();

	void set_transform(const Transform3D &p_local);
	Transform3D get_transform() const;
	void set_global_transform(const Transform3D &p_global);
	Transform3D get_global_transform() const;
	Vector3 get_global_position() const;
	void force_update_transform();

	void set_as_top_level(bool p_enable);
	bool is_set_as_top_level() const;

private:
	const Node3D *parent_3d() const;
	Transform3D compute_global_transform() const;

	Transform3D local_transform;
	bool visible = true;
	bool top_level = false;
};

} // namespace godot
