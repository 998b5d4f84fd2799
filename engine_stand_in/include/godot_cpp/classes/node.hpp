#pragma once

// The engine's Node: an object in a tree of children, inside a scene tree or not.
//
// Adding a child to a node inside the tree brings the child's whole subtree into the tree;
// removing it takes the subtree out. Freeing a node removes it from its parent and frees its
// children with it. queue_free defers the free to the end of the frame (stand_in/scene.hpp).

#include <godot_cpp/classes/object.hpp>

#include <cstdint>
#include <vector>

namespace godot {

class SceneTree;

class Node : public Object {
	GDEXTENSION_CLASS(Node, Object)

public:
	enum InternalMode {
		INTERNAL_MODE_DISABLED = 0,
		INTERNAL_MODE_FRONT = 1,
		INTERNAL_MODE_BACK = 2,
	};

	~Node() override;

	void add_child(Node *p_node, bool p_force_readable_name = false, InternalMode p_internal = INTERNAL_MODE_DISABLED);
	void remove_child(Node *p_node);
	Node *get_parent() const;
	int32_t get_child_count(bool p_include_internal = false) const;
	Node *get_child(int32_t p_idx, bool p_include_internal = false) const;

	bool is_inside_tree() const;
	SceneTree *get_tree() const;

	void queue_free();
	bool is_queued_for_deletion() const;

	// Stand-in internals: makes this parentless node the root of p_tree (or takes it out).
	void _set_as_tree_root(SceneTree *p_tree);

private:
	void propagate_tree(SceneTree *p_tree);

	Node *parent = nullptr;
	// Internal children at the front, then the ordinary ones, then internal children at the back.
	std::vector<Node *> children;
	int32_t internal_front_count = 0;
	int32_t internal_back_count = 0;
	SceneTree *tree = nullptr;
	bool queued_for_deletion = false;
};

} // namespace godot
