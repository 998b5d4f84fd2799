// The stand-in's SceneTree, the tests' scene trees and meshes, and the end-of-frame deletion queue.

#include "deletion_queue.hpp"

#include <godot_cpp/classes/array_mesh.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/core/object.hpp>
#include <stand_in/scene.hpp>

#include <mutex>
#include <utility>
#include <vector>

namespace godot {

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(SceneTree);

namespace stand_in {

namespace {

struct DeletionQueue {
	std::mutex mutex;
	std::vector<uint64_t> object_ids;
};

// Never destroyed, so that nodes queued during static destruction find it.
DeletionQueue &deletion_queue() {
	static DeletionQueue *queue = new DeletionQueue();
	return *queue;
}

} // namespace

void internal::queue_deletion(uint64_t p_object_id) {
	DeletionQueue &queue = deletion_queue();
	std::lock_guard<std::mutex> lock(queue.mutex);
	queue.object_ids.push_back(p_object_id);
}

std::size_t flush_frame() {
	std::vector<uint64_t> object_ids;
	{
		DeletionQueue &queue = deletion_queue();
		std::lock_guard<std::mutex> lock(queue.mutex);
		object_ids.swap(queue.object_ids);
	}
	std::size_t freed = 0;
	for (uint64_t object_id : object_ids) {
		// A node freed earlier (or freed with a parent queued before it) is no longer found.
		if (Object *object = ObjectDB::get_instance(object_id)) {
			memdelete(object);
			freed++;
		}
	}
	return freed;
}

std::size_t queued_deletion_count() {
	DeletionQueue &queue = deletion_queue();
	std::lock_guard<std::mutex> lock(queue.mutex);
	return queue.object_ids.size();
}

Ref<ArrayMesh> mesh_with_surfaces(int32_t p_count) {
	Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	for (int32_t i = 0; i < p_count; i++) {
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	}
	return mesh;
}

TestSceneTree::TestSceneTree() :
		scene_tree(memnew(SceneTree)), root_node(memnew(Node)) {
	root_node->_set_as_tree_root(scene_tree);
}

TestSceneTree::~TestSceneTree() {
	memdelete(root_node);
	flush_frame();
	memdelete(scene_tree);
}

} // namespace stand_in

} // namespace godot
