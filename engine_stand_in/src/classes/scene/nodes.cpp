// The stand-in's scene classes: Node, Node3D, VisualInstance3D, GeometryInstance3D and
// MeshInstance3D.

#include "deletion_queue.hpp"
#include <stand_in/engine_calls.hpp>
#include "named_values.hpp"

#include <godot_cpp/classes/geometry_instance3d.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/visual_instance3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/memory.hpp>
#include <stand_in/engine_writes.hpp>

#include <algorithm>

namespace godot {

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Node);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(Node3D);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(VisualInstance3D);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(GeometryInstance3D);
GODOT_STAND_IN_REGISTER_ENGINE_CLASS(MeshInstance3D);

// Node

Node::~Node() {
	const stand_in::crossing::EngineSide engine_side;
	// Leave the parent first, or its child list would keep a pointer to a destroyed node.
	if (parent != nullptr) {
		parent->remove_child(this);
	}
	// Frees the subtree, last child first. Each child is unlinked before it is deleted: with
	// parent null its own destructor does not call remove_child on this half-destroyed node.
	while (!children.empty()) {
		Node *child = children.back();
		children.pop_back();
		child->parent = nullptr;
		child->propagate_tree(nullptr);
		memdelete(child);
	}
}

void Node::add_child(Node *p_node, bool p_force_readable_name, InternalMode p_internal) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	(void)p_force_readable_name;
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND_MSG(p_node == this, "Can't add child to itself.");
	ERR_FAIL_COND_MSG(p_node->parent != nullptr, "Can't add child, already has a parent.");
	// children holds three runs in order: internal front, ordinary, internal back. With one front
	// and one back node the list is [F, A, B, K]; FRONT inserts after F, DISABLED inserts between
	// B and K, and BACK appends after K. The two counts mark the borders, so they must change
	// together with the list.
	switch (p_internal) {
		case INTERNAL_MODE_FRONT:
			children.insert(children.begin() + internal_front_count, p_node);
			internal_front_count++;
			break;
		case INTERNAL_MODE_BACK:
			children.push_back(p_node);
			internal_back_count++;
			break;
		case INTERNAL_MODE_DISABLED:
			children.insert(children.end() - internal_back_count, p_node);
			break;
	}
	p_node->parent = this;
	// The new child and everything below it take this node's tree, which is null while this node
	// is itself outside a tree.
	p_node->propagate_tree(tree);
}

void Node::remove_child(Node *p_node) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND_MSG(p_node->parent != this, "Cannot remove child node as it is not a child of this node.");
	// Always found, since a node whose parent is this one is also in its child list.
	const auto found = std::find(children.begin(), children.end(), p_node);
	const int32_t index = static_cast<int32_t>(found - children.begin());
	// The position tells which run loses a node, so this must be worked out before the erase. In
	// [F, A, B, K] with one front and one back node, index 3 reaches 4 - 1 and lowers the back
	// count, while index 1 lowers neither.
	if (index < internal_front_count) {
		internal_front_count--;
	} else if (index >= static_cast<int32_t>(children.size()) - internal_back_count) {
		internal_back_count--;
	}
	children.erase(found);
	p_node->parent = nullptr;
	p_node->propagate_tree(nullptr);
}

Node *Node::get_parent() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	return _engine_call.answer(parent);
}

int32_t Node::get_child_count(bool p_include_internal) const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	const int32_t all = static_cast<int32_t>(children.size());
	// For four children with one internal node at each end, this answers 4 with internals and 2
	// without.
	return p_include_internal ? all : all - internal_front_count - internal_back_count;
}

Node *Node::get_child(int32_t p_idx, bool p_include_internal) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	const int32_t count = get_child_count(p_include_internal);
	// Negative indices count from the end: with two children -1 becomes 1, while -3 becomes -1 and
	// fails the range check.
	if (p_idx < 0) {
		p_idx += count;
	}
	ERR_FAIL_INDEX_V(p_idx, count, nullptr);
	// Without internals the index is shifted past the front run: in [F, A, B, K] with one front
	// node, index 1 reads position 2, which is B.
	return _engine_call.answer(children[size_t(p_include_internal ? p_idx : p_idx + internal_front_count)]);
}

bool Node::is_inside_tree() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return tree != nullptr;
}

SceneTree *Node::get_tree() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	return _engine_call.answer(tree);
}

void Node::queue_free() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	queued_for_deletion = true;
	// The queue gets the id and not the pointer, so a node destroyed before the end of the frame
	// can be recognised as gone. Until then the node stays in its tree and remains usable.
	stand_in::internal::queue_deletion(get_instance_id());
}

bool Node::is_queued_for_deletion() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return queued_for_deletion;
}

void Node::_set_as_tree_root(SceneTree *p_tree) {
	// Only a node without a parent can be a root; any other takes its tree from its parent.
	ERR_FAIL_COND(parent != nullptr);
	propagate_tree(p_tree);
}

// Sets the tree of this node and its whole subtree, with null taking them out. Each change of
// parent must end with this call, because is_inside_tree only looks at the node's own pointer.
void Node::propagate_tree(SceneTree *p_tree) {
	tree = p_tree;
	for (Node *child : children) {
		child->propagate_tree(p_tree);
	}
}

// Node3D

const Node3D *Node3D::parent_3d() const {
	// Null outside a tree and also when the parent is not a Node3D. A plain Node in between
	// therefore cuts the chain, and neither transforms nor visibility pass through it.
	return is_inside_tree() ? Object::cast_to<Node3D>(get_parent()) : nullptr;
}

void Node3D::set_visible(bool p_visible) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Recorded on each call, even when the value stays the same, so that tests can spot needless
	// writes. The other recorded setters do likewise.
	stand_in::record_engine_write(get_instance_id(), "visible");
	visible = p_visible;
}

bool Node3D::is_visible() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return visible;
}

bool Node3D::is_visible_in_tree() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// One hidden node on the way up is enough to answer false. The walk ignores top_level, so a
	// top-level node still hides with its parent; outside a tree only the node's own flag counts.
	for (const Node3D *node = this; node != nullptr; node = node->parent_3d()) {
		if (!node->visible) {
			return false;
		}
	}
	return true;
}

void Node3D::show() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Goes through set_visible, so it is logged as a write to "visible".
	set_visible(true);
}

void Node3D::hide() {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	set_visible(false);
}

void Node3D::set_transform(const Transform3D &p_local) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::record_engine_write(get_instance_id(), "transform");
	local_transform = p_local;
}

Transform3D Node3D::get_transform() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return local_transform;
}

Transform3D Node3D::compute_global_transform() const {
	const Node3D *parent = top_level ? nullptr : parent_3d();
	// Recomputed up the chain on each call, with nothing cached. A parent at (1, 0, 0) and a local
	// offset of (0, 2, 0), both without rotation, give (1, 2, 0).
	return parent != nullptr ? parent->compute_global_transform() * local_transform : local_transform;
}

void Node3D::set_global_transform(const Transform3D &p_global) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	const Node3D *parent = top_level ? nullptr : parent_3d();
	// Solves parent * local = global for local: with the parent at (1, 0, 0), a global position of
	// (1, 2, 0) is stored as (0, 2, 0). Without a 3D parent, or when top-level, the value is
	// stored as it is. The write is logged by set_transform as "transform".
	set_transform(parent != nullptr ? parent->compute_global_transform().affine_inverse() * p_global : p_global);
}

Transform3D Node3D::get_global_transform() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Outside a tree this prints an error and answers the identity, so get_global_position then
	// gives the zero vector.
	ERR_FAIL_COND_V(!is_inside_tree(), Transform3D());
	return compute_global_transform();
}

Vector3 Node3D::get_global_position() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return get_global_transform().origin;
}

void Node3D::force_update_transform() {
	// Nothing to do, as global transforms are worked out at each read and cannot be stale.
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
}

void Node3D::set_as_top_level(bool p_enable) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	top_level = p_enable;
}

bool Node3D::is_set_as_top_level() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return top_level;
}

// VisualInstance3D

void VisualInstance3D::set_layer_mask(uint32_t p_mask) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::record_engine_write(get_instance_id(), "layer_mask");
	layer_mask = p_mask;
}

uint32_t VisualInstance3D::get_layer_mask() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return layer_mask;
}

void VisualInstance3D::set_sorting_offset(float p_offset) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::record_engine_write(get_instance_id(), "sorting_offset");
	sorting_offset = p_offset;
}

float VisualInstance3D::get_sorting_offset() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return sorting_offset;
}

// GeometryInstance3D

void GeometryInstance3D::set_material_override(const Ref<Material> &p_material) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::record_engine_write(get_instance_id(), "material_override");
	material_override = p_material;
}

Ref<Material> GeometryInstance3D::get_material_override() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	return _engine_call.answer(material_override);
}

void GeometryInstance3D::set_custom_aabb(const AABB &p_aabb) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::record_engine_write(get_instance_id(), "custom_aabb");
	custom_aabb = p_aabb;
}

AABB GeometryInstance3D::get_custom_aabb() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return custom_aabb;
}

void GeometryInstance3D::set_instance_shader_parameter(const StringName &p_name, const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// The parameter name goes into the log entry, so tests can tell writes to different parameters
	// apart. A nil value is logged too, although it removes the entry.
	stand_in::record_engine_write(get_instance_id(), "instance_shader_parameter", String(p_name).utf8().get_data());
	stand_in::internal::store_named_value(instance_shader_parameters, p_name, p_value);
}

Variant GeometryInstance3D::get_instance_shader_parameter(const StringName &p_name) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(CLASS_METHOD);
	return stand_in::internal::find_named_value(instance_shader_parameters, p_name);
}

// MeshInstance3D

void MeshInstance3D::set_mesh(const Ref<Mesh> &p_mesh) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::record_engine_write(get_instance_id(), "mesh");
	mesh = p_mesh;
	// Overrides stay with their surface index across a mesh change. Going from three surfaces to
	// two drops the override of surface 2, added surfaces start with none, and a null mesh clears
	// the list.
	surface_override_materials.resize(mesh.is_valid() ? size_t(mesh->get_surface_count()) : 0);
}

Ref<Mesh> MeshInstance3D::get_mesh() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	return _engine_call.answer(mesh);
}

void MeshInstance3D::set_skin(const Ref<Skin> &p_skin) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::record_engine_write(get_instance_id(), "skin");
	skin = p_skin;
}

Ref<Skin> MeshInstance3D::get_skin() const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	return _engine_call.answer(skin);
}

// The engine resizes the override list whenever the mesh changes; the stand-in counts the mesh's
// surfaces at each call instead.
int32_t MeshInstance3D::get_surface_override_material_count() const {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	return mesh.is_valid() ? mesh->get_surface_count() : 0;
}

void MeshInstance3D::set_surface_override_material(int32_t p_surface, const Ref<Material> &p_material) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Checked before the write is recorded, so a refused call leaves no trace in the log.
	ERR_FAIL_INDEX(p_surface, get_surface_override_material_count());
	stand_in::record_engine_write(get_instance_id(), "surface_override_material");
	// The mesh may have gained surfaces since set_mesh sized the list. With one slot and surface 2
	// to set, the list grows to three, and the slot between stays null.
	if (surface_override_materials.size() <= size_t(p_surface)) {
		surface_override_materials.resize(size_t(p_surface) + 1);
	}
	surface_override_materials[size_t(p_surface)] = p_material;
}

Ref<Material> MeshInstance3D::get_surface_override_material(int32_t p_surface) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	ERR_FAIL_INDEX_V(p_surface, get_surface_override_material_count(), Ref<Material>());
	// A surface added to the mesh after set_mesh may have no slot yet; it reads as having no
	// override.
	return _engine_call.answer(size_t(p_surface) < surface_override_materials.size() ? surface_override_materials[size_t(p_surface)] : Ref<Material>());
}

Ref<Material> MeshInstance3D::get_active_material(int32_t p_surface) const {
	GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(CLASS_METHOD);
	const Ref<Material> override_material = get_material_override();
	// The order of precedence is the node's material override, then the surface override, then the
	// mesh's own material. The first applies to any p_surface, even without a mesh.
	if (override_material.is_valid()) {
		return _engine_call.answer(override_material);
	}
	// Answers null quietly here, since the surface lookup below would print an index error when
	// there are no surfaces.
	if (mesh.is_null() || mesh->get_surface_count() == 0) {
		return _engine_call.answer(Ref<Material>());
	}
	const Ref<Material> surface_material = get_surface_override_material(p_surface);
	if (surface_material.is_valid()) {
		return _engine_call.answer(surface_material);
	}
	return _engine_call.answer(mesh->surface_get_material(p_surface));
}

} // namespace godot
