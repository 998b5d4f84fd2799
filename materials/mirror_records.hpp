#pragma once

// Reads of a mirror record, the script's Dictionary that pairs a world mesh instance (the source,
// held through a WeakRef in "source") with the node that mirrors it into an extra render pass (the
// copy, held directly in "copy"), and the tests the mirror passes apply to the nodes.

#include "live_objects.hpp"
#include "metadata.hpp"
#include "script_containers.hpp"

#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/skin.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace ostrel {

// The record an element of the script's records holds: a Dictionary that can be read with the
// record's text keys. Answers false for any other element.
inline bool read_mirror_record(const godot::Variant &p_element, const godot::Variant &p_text_key, godot::Dictionary &r_record) {
	return read_dictionary(p_element, p_text_key, r_record);
}

// The copy: the record's "copy" when it is a live MeshInstance3D, else null.
inline godot::MeshInstance3D *mirror_copy(const godot::Dictionary &p_record, const godot::Variant &p_copy_key) {
	return live_object_of<godot::MeshInstance3D>(p_record.get(p_copy_key, godot::Variant()));
}

// The source: the record's "source" when it is a live WeakRef, held for as long as the caller
// works on the record; else null.
inline godot::Ref<godot::WeakRef> mirror_source(const godot::Dictionary &p_record, const godot::Variant &p_source_key) {
	return godot::Ref<godot::WeakRef>(live_object_of<godot::WeakRef>(p_record.get(p_source_key, godot::Variant())));
}

// The object the source refers to, or null once it is freed.
inline godot::Object *weak_target(const godot::WeakRef &p_source) {
	return live_object(p_source.get_ref());
}

inline bool is_skinned(const godot::MeshInstance3D &p_node) {
	return p_node.get_skin().is_valid();
}

// Whether the node's class is MeshInstance3D itself, not a class derived from it.
class ExactMeshInstanceClass {
public:
	bool operator()(const godot::Object &p_node) const { return p_node.get_class() == name; }

private:
	const godot::String name = godot::String("MeshInstance3D");
};

} // namespace ostrel
