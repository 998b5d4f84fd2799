// The stand-in's scene classes: class tree, tree membership, visibility, transforms, materials of
// mesh instances, instance shader parameters and deferred frees.

#include <godot_cpp/classes/array_mesh.hpp>
#include <godot_cpp/classes/geometry_instance3d.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/classes/visual_instance3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <stand_in/engine_log.hpp>
#include <stand_in/engine_writes.hpp>
#include <stand_in/scene.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace godot;

namespace {

class SceneClassesTest : public testing::Test {
protected:
	void SetUp() override {
		// The tree member is built before SetUp runs, so anything its construction logged is
		// cleared here as well.
		stand_in::clear_engine_messages();
		stand_in::clear_engine_writes();
	}

	stand_in::TestSceneTree scene;
};

using stand_in::mesh_with_surfaces;

// A class another extension derives from an engine class.
class DerivedMeshInstance : public MeshInstance3D {
	GDCLASS(DerivedMeshInstance, MeshInstance3D)

protected:
	// Nothing to bind: the tests need this class only for its own name and its place below
	// MeshInstance3D.
	static void _bind_methods() {}
};

TEST_F(SceneClassesTest, ClassTreeAnswersEveryAncestor) {
	MeshInstance3D *node = memnew(MeshInstance3D);
	EXPECT_EQ(node->get_class(), String("MeshInstance3D"));
	for (const char *ancestor : { "MeshInstance3D", "GeometryInstance3D", "VisualInstance3D", "Node3D", "Node", "Object" }) {
		EXPECT_TRUE(node->is_class(ancestor)) << ancestor;
	}
	EXPECT_FALSE(node->is_class("RefCounted"));
	// Skeleton3D also derives from Node3D but lies on another branch, so sharing an ancestor must
	// not be enough.
	EXPECT_FALSE(node->is_class("Skeleton3D"));
	EXPECT_NE(Object::cast_to<GeometryInstance3D>(node), nullptr);
	memdelete(node);
	Node3D *plain = memnew(Node3D);
	// Passing the node as a plain Object leaves the answer to its runtime class. A Node3D is not a
	// MeshInstance3D, so the cast gives null.
	EXPECT_EQ(Object::cast_to<MeshInstance3D>(static_cast<Object *>(plain)), nullptr);
	memdelete(plain);

	const Ref<ShaderMaterial> material = memnew(ShaderMaterial);
	for (const char *ancestor : { "ShaderMaterial", "Material", "Resource", "RefCounted", "Object" }) {
		EXPECT_TRUE(material->is_class(ancestor)) << ancestor;
	}
	EXPECT_FALSE(material->is_class("Node"));

	// A derived extension class answers its own name, and is_class and cast_to agree on every
	// engine ancestor.
	DerivedMeshInstance *derived = memnew(DerivedMeshInstance);
	// Hides the static type, so the casts below have to find the engine ancestors at run time.
	Object *as_object = derived;
	EXPECT_EQ(derived->get_class(), String("DerivedMeshInstance"));
	EXPECT_TRUE(derived->is_class("DerivedMeshInstance"));
	for (const char *ancestor : { "MeshInstance3D", "GeometryInstance3D", "Node3D", "Node" }) {
		EXPECT_TRUE(derived->is_class(ancestor)) << ancestor;
	}
	EXPECT_EQ(Object::cast_to<MeshInstance3D>(as_object), derived);
	EXPECT_EQ(Object::cast_to<Node3D>(as_object), derived);
	EXPECT_FALSE(derived->is_class("RefCounted"));
	memdelete(derived);
}

TEST_F(SceneClassesTest, AddedSubtreeEntersAndLeavesTheTree) {
	Node3D *parent = memnew(Node3D);
	Node *child = memnew(Node);
	// The child is attached while its parent is still outside, so entering the tree has to reach
	// down through the whole subtree.
	parent->add_child(child);
	EXPECT_FALSE(parent->is_inside_tree());
	EXPECT_FALSE(child->is_inside_tree());

	scene.root()->add_child(parent);
	EXPECT_TRUE(parent->is_inside_tree());
	EXPECT_TRUE(child->is_inside_tree());
	EXPECT_EQ(child->get_tree(), scene.tree());
	EXPECT_EQ(child->get_parent(), parent);

	// Removing only detaches: the parent keeps its child and belongs to the test again, which
	// frees both with one memdelete.
	scene.root()->remove_child(parent);
	EXPECT_FALSE(child->is_inside_tree());
	memdelete(parent);
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
}

TEST_F(SceneClassesTest, FreeingANodeFreesItsChildrenAndLeavesItsParent) {
	Node *parent = memnew(Node);
	scene.root()->add_child(parent);
	Node *child = memnew(Node);
	parent->add_child(child);
	// The id is noted beforehand because the pointer dangles once the parent is deleted; looking
	// the id up is the valid way to ask whether the object still lives.
	const uint64_t child_id = child->get_instance_id();

	memdelete(parent);
	EXPECT_EQ(ObjectDB::get_instance(child_id), nullptr);
	EXPECT_EQ(scene.root()->get_child_count(), 0);
}

// The parent gets one ordinary child, one internal at the front and one internal at the back, so
// the plain count is 1 and the full count 3.
TEST_F(SceneClassesTest, InternalChildrenAreCountedOnlyWhenAsked) {
	Node *parent = memnew(Node);
	parent->add_child(memnew(Node));
	parent->add_child(memnew(Node), false, Node::INTERNAL_MODE_FRONT);
	Node *back = memnew(Node);
	parent->add_child(back, false, Node::INTERNAL_MODE_BACK);
	EXPECT_EQ(parent->get_child_count(), 1);
	EXPECT_EQ(parent->get_child_count(true), 3);
	// A negative index counts from the end, and internal back children come after all the others.
	EXPECT_EQ(parent->get_child(-1, true), back);
	parent->remove_child(back);
	EXPECT_EQ(parent->get_child_count(true), 2);
	// Once removed, this node is no longer freed along with the parent and needs its own
	// memdelete.
	memdelete(back);
	memdelete(parent);
}

TEST_F(SceneClassesTest, ChildWithAParentIsRefused) {
	Node *first = memnew(Node);
	Node *second = memnew(Node);
	Node *child = memnew(Node);
	first->add_child(child);
	second->add_child(child);
	EXPECT_EQ(child->get_parent(), first);
	EXPECT_EQ(stand_in::engine_message_count(), 1u);
	// The refused child stayed with the first parent and is freed here. The second parent has no
	// children, so nothing is freed twice.
	memdelete(first);
	memdelete(second);
}

TEST_F(SceneClassesTest, VisibilityInTreeFollowsDirect3DParentsOnly) {
	Node3D *hidden = memnew(Node3D);
	hidden->hide();
	Node3D *direct = memnew(Node3D);
	hidden->add_child(direct);
	Node *plain = memnew(Node);
	hidden->add_child(plain);
	// Has the hidden node as grandparent, with a plain Node in between.
	Node3D *behind_plain = memnew(Node3D);
	plain->add_child(behind_plain);

	// Outside the tree a node has no 3D parent.
	EXPECT_TRUE(direct->is_visible_in_tree());
	scene.root()->add_child(hidden);
	EXPECT_FALSE(direct->is_visible_in_tree());
	// Hiding the parent leaves the child's own flag alone; only the answer for the whole tree
	// changes.
	EXPECT_TRUE(direct->is_visible());
	// The plain Node breaks the chain of 3D parents, so the hidden grandparent has no effect here.
	EXPECT_TRUE(behind_plain->is_visible_in_tree());
	hidden->show();
	EXPECT_TRUE(direct->is_visible_in_tree());
}

TEST_F(SceneClassesTest, GlobalTransformComposesParentsInsideTheTree) {
	Node3D *parent = memnew(Node3D);
	parent->set_transform(Transform3D(Basis(), Vector3(1, 2, 3)));
	Node3D *child = memnew(Node3D);
	child->set_transform(Transform3D(Basis(), Vector3(10, 20, 30)));
	parent->add_child(child);
	scene.root()->add_child(parent);

	// With identity bases the origins simply add up: 1 + 10, 2 + 20 and 3 + 30.
	EXPECT_EQ(child->get_global_transform().origin, Vector3(11, 22, 33));
	EXPECT_EQ(child->get_global_position(), Vector3(11, 22, 33));
	// A top level node ignores its parent's transform, so its local origin becomes its global one.
	child->set_as_top_level(true);
	EXPECT_EQ(child->get_global_transform().origin, Vector3(10, 20, 30));
	// Has to be undone before the next step, which needs the parent's transform to count again.
	child->set_as_top_level(false);

	child->set_global_transform(Transform3D(Basis(), Vector3(5, 5, 5)));
	// Setting the global transform stores a local one with the parent taken out: 5 - 1, 5 - 2 and
	// 5 - 3.
	EXPECT_EQ(child->get_transform().origin, Vector3(4, 3, 2));
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
}

TEST_F(SceneClassesTest, GlobalTransformOutsideTheTreeIsAnEngineErrorAnsweringIdentity) {
	Node3D *node = memnew(Node3D);
	node->set_transform(Transform3D(Basis(), Vector3(1, 2, 3)));
	// The node's own offset is not used as a fallback; the answer is the identity, along with one
	// error message.
	EXPECT_EQ(node->get_global_transform(), Transform3D());
	EXPECT_EQ(stand_in::engine_message_count(), 1u);
	memdelete(node);
}

TEST_F(SceneClassesTest, ActiveMaterialTakesOverrideThenSurfaceOverrideThenMeshMaterial) {
	MeshInstance3D *node = memnew(MeshInstance3D);
	// A node without a mesh answers null here, and the message count at the end shows that this is
	// no engine error.
	EXPECT_TRUE(node->get_active_material(0).is_null());
	const Ref<ArrayMesh> mesh = mesh_with_surfaces(2);
	const Ref<ShaderMaterial> mesh_material = memnew(ShaderMaterial);
	const Ref<ShaderMaterial> surface_override = memnew(ShaderMaterial);
	const Ref<ShaderMaterial> material_override = memnew(ShaderMaterial);
	mesh->surface_set_material(0, mesh_material);
	// Both surfaces share one material, so the override set on surface 1 can be seen to leave
	// surface 0 untouched.
	mesh->surface_set_material(1, mesh_material);
	node->set_mesh(mesh);

	EXPECT_EQ(node->get_active_material(0), mesh_material);
	node->set_surface_override_material(1, surface_override);
	EXPECT_EQ(node->get_active_material(0), mesh_material);
	EXPECT_EQ(node->get_active_material(1), surface_override);
	// This override belongs to the whole node and wins on both surfaces, even over the surface
	// override on surface 1.
	node->set_material_override(material_override);
	EXPECT_EQ(node->get_active_material(0), material_override);
	EXPECT_EQ(node->get_active_material(1), material_override);

	// An override without a mesh still answers; no surfaces and no override answers none.
	node->set_mesh(Ref<Mesh>());
	EXPECT_EQ(node->get_active_material(0), material_override);
	node->set_material_override(Ref<Material>());
	node->set_mesh(mesh_with_surfaces(0));
	EXPECT_TRUE(node->get_active_material(0).is_null());
	EXPECT_EQ(stand_in::engine_message_count(), 0u);
	memdelete(node);
}

TEST_F(SceneClassesTest, InstanceShaderParametersKeepWhatWasSetAndLogEveryWrite) {
	GeometryInstance3D *node = memnew(GeometryInstance3D);
	const StringName name("source_lit");
	EXPECT_EQ(node->get_instance_shader_parameter(name).get_type(), Variant::NIL);
	node->set_instance_shader_parameter(name, true);
	// Writing an equal value again is logged too. The log therefore ends up with three entries,
	// for true, true and nil, and the reads add none.
	node->set_instance_shader_parameter(name, true);
	EXPECT_EQ(node->get_instance_shader_parameter(name), Variant(true));
	node->set_instance_shader_parameter(name, Variant());
	EXPECT_EQ(node->get_instance_shader_parameter(name).get_type(), Variant::NIL);

	const std::vector<stand_in::EngineWrite> writes = stand_in::engine_writes();
	ASSERT_EQ(writes.size(), 3u);
	for (const stand_in::EngineWrite &write : writes) {
		EXPECT_EQ(write.object_id, node->get_instance_id());
		EXPECT_EQ(write.property, "instance_shader_parameter");
		EXPECT_EQ(write.name, "source_lit");
	}
	memdelete(node);
}

TEST_F(SceneClassesTest, VisualInstanceDefaults) {
	VisualInstance3D *node = memnew(VisualInstance3D);
	// A mask of 1 has only its lowest bit set.
	EXPECT_EQ(node->get_layer_mask(), 1u);
	EXPECT_EQ(node->get_sorting_offset(), 0.0f);
	memdelete(node);
	GeometryInstance3D *geometry = memnew(GeometryInstance3D);
	EXPECT_EQ(geometry->get_custom_aabb(), AABB());
	EXPECT_TRUE(geometry->get_material_override().is_null());
	memdelete(geometry);
}

TEST_F(SceneClassesTest, QueuedFreeWaitsForTheEndOfTheFrame) {
	Node *node = memnew(Node);
	scene.root()->add_child(node);
	Node *child = memnew(Node);
	node->add_child(child);
	const uint64_t id = node->get_instance_id();

	node->queue_free();
	// The child is queued in its own right although its parent is already waiting, so the queue
	// holds two entries.
	child->queue_free();
	EXPECT_TRUE(node->is_queued_for_deletion());
	// Queued nodes stay alive and can still be looked up until the frame is flushed.
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(stand_in::queued_deletion_count(), 2u);

	// The child goes with its parent, so the second entry finds nothing to free.
	EXPECT_EQ(stand_in::flush_frame(), 1u);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(scene.root()->get_child_count(), 0);
	EXPECT_EQ(stand_in::queued_deletion_count(), 0u);
}

} // namespace
