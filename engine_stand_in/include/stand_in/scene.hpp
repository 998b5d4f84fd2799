#pragma once

// Stand-in scenes for tests: a scene tree with its root node, meshes of a given surface count,
// and the end of a frame. Library code never includes this header.

#include <godot_cpp/classes/array_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>

#include <cstddef>
#include <cstdint>

namespace godot {
class Node;
class SceneTree;
} // namespace godot

namespace godot::stand_in {

// A scene tree whose root node is inside it, as is every node added below the root. Destroying
// the tree frees the root with every node still below it, then flushes the frame.
class TestSceneTree {
public:
	TestSceneTree();
	~TestSceneTree();
	TestSceneTree(const TestSceneTree &) = delete;
	TestSceneTree &operator=(const TestSceneTree &) = delete;

	Node *root() const { return root_node; }
	SceneTree *tree() const { return scene_tree; }

private:
	SceneTree *scene_tree = nullptr;
	Node *root_node = nullptr;
};

// An ArrayMesh of p_count surfaces, none of them with a material.
Ref<ArrayMesh> mesh_with_surfaces(int32_t p_count);

// Ends the frame: frees, in the order queued, every node queued with queue_free that is still
// alive. Answers how many it freed.
std::size_t flush_frame();
// How many queue_free calls wait for the end of the frame.
std::size_t queued_deletion_count();

} // namespace godot::stand_in
