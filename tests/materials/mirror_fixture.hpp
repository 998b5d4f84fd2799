#pragma once

// Mirror records for the projection tests: a source mesh instance and its copy inside the tree,
// paired in a record Dictionary ({"source": a WeakRef to the source, "copy": the copy}).

#include "scene_fixture.hpp"

#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/skin.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/callable.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/utility_functions.hpp>
#include <stand_in/engine_writes.hpp>
#include <stand_in/scene.hpp>

#include "material_binding.hpp"

#include <deque>
#include <string>
#include <vector>

namespace materials_test {

struct MirrorPair {
	MeshInstance3D *source = nullptr;
	MeshInstance3D *copy = nullptr;
	Dictionary record;
};

// A source with a one-surface mesh, moved off the origin, and a copy without a mesh, both in
// the tree below p_parent; the record pairs them.
template <class Copy = MeshInstance3D, class Source = MeshInstance3D>
MirrorPair add_mirror_pair(Node *p_parent) {
	MirrorPair pair;
	pair.source = memnew(Source);
	pair.source->set_mesh(stand_in::mesh_with_surfaces(1));
	pair.source->set_transform(Transform3D(Basis(), Vector3(1.0f, 2.0f, 3.0f)));
	pair.copy = memnew(Copy);
	p_parent->add_child(pair.source);
	p_parent->add_child(pair.copy);
	pair.record[String("source")] = UtilityFunctions::weakref(pair.source);
	pair.record[String("copy")] = pair.copy;
	return pair;
}

// The writes the stand-in recorded for p_object since the last clear, as "property" or
// "property:name".
inline std::vector<std::string> writes_to(const Object *p_object) {
	std::vector<std::string> found;
	for (const stand_in::EngineWrite &write : stand_in::engine_writes()) {
		if (write.object_id == p_object->get_instance_id()) {
			found.push_back(write.name.empty() ? write.property : write.property + ":" + write.name);
		}
	}
	return found;
}

// An Array of the given values, in order.
template <class... Values>
Array array_of(const Values &...p_values) {
	Array array;
	(array.append(Variant(p_values)), ...);
	return array;
}

// Nodes taken out of the tree by a test, freed by free_nodes_out_of_tree at its end.
inline std::vector<uint64_t> &nodes_out_of_tree() {
	static std::vector<uint64_t> ids;
	return ids;
}

inline void take_out_of_tree(Node *p_node) {
	p_node->get_parent()->remove_child(p_node);
	nodes_out_of_tree().push_back(p_node->get_instance_id());
}

inline void free_nodes_out_of_tree() {
	for (const uint64_t id : nodes_out_of_tree()) {
		if (Object *node = ObjectDB::get_instance(id)) {
			memdelete(node);
		}
	}
	nodes_out_of_tree().clear();
}

// Makes the object's connection list for p_signal non-empty.
inline void connect_listener(Object *p_object, const char *p_signal, Object *p_listener) {
	p_object->connect(p_signal, Callable(p_listener, "on_signal"));
}

inline Ref<Skin> new_skin() {
	Ref<Skin> skin = memnew(Skin);
	return skin;
}

// A test over mirror records in one scene tree; nothing may reach the engine's error printer.
class MirrorRecordsTest : public testing::Test {
protected:
	void SetUp() override {
		stand_in::clear_engine_messages();
		stand_in::clear_engine_writes();
	}
	void TearDown() override {
		expect_no_engine_messages();
		free_nodes_out_of_tree();
	}

	// Adds a pair (see add_mirror_pair) and its record to records.
	MirrorPair &add_pair() {
		pairs.push_back(add_mirror_pair(scene.root()));
		records.append(pairs.back().record);
		return pairs.back();
	}

public:
	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	std::deque<MirrorPair> pairs; // references stay valid as pairs are added
	Array records;
};

} // namespace materials_test
