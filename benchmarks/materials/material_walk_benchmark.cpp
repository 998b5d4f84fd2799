// A material walk over 10,000 nodes whose instance parameters are already cached: the per-frame
// cost of a bound scene that did not change. Reports the time and the engine calls (as the
// stand-in counts them) per node.

#include "material_binding.hpp"
#include "material_walk.hpp"

#include <godot_cpp/classes/array_mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <stand_in/engine_calls.hpp>
#include <stand_in/engine_writes.hpp>
#include <stand_in/scene.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace godot;
using ostrel::OstrelMaterialBinding;
using ostrel::OstrelMaterialWalk;

namespace {

constexpr int NODE_COUNT = 10000;
constexpr int MESHES_PER_GROUP = 9; // each group: one Node3D and nine mesh nodes below it

// 1,000 groups of a Node3D with nine mesh children, each mesh node with two surfaces sharing one
// material, and a binding entry per mesh node.
struct CachedScene {
	stand_in::TestSceneTree scene;
	Ref<OstrelMaterialBinding> binding = memnew(OstrelMaterialBinding);
	Dictionary plan;
	Dictionary bound;

	CachedScene() {
		Ref<ShaderMaterial> material = memnew(ShaderMaterial);
		material->set_meta("mirn_base_kind", String("opaque"));
		material->set_meta("mirn_source_material", Dictionary());
		const Ref<ArrayMesh> mesh = stand_in::mesh_with_surfaces(2);
		for (int surface = 0; surface < 2; surface++) {
			mesh->surface_set_material(surface, material);
		}

		Array nodes;
		PackedInt32Array ends;
		PackedInt32Array parents;
		PackedInt32Array flags;
		while (nodes.size() < NODE_COUNT) {
			const int32_t group_index = static_cast<int32_t>(nodes.size());
			Node3D *group = memnew(Node3D);
			group->set_meta("mirn_actor_lighting", true);
			scene.root()->add_child(group);
			nodes.append(group);
			ends.append(group_index + 1 + MESHES_PER_GROUP);
			parents.append(-1);
			flags.append(16);
			for (int i = 0; i < MESHES_PER_GROUP; i++) {
				MeshInstance3D *node = memnew(MeshInstance3D);
				node->set_mesh(mesh);
				group->add_child(node);
				Dictionary entry;
				Array cache;
				cache.resize(6);
				entry[String("parameters")] = cache;
				bound[int64_t(node->get_instance_id())] = entry;
				nodes.append(node);
				ends.append(static_cast<int32_t>(nodes.size()));
				parents.append(group_index);
				flags.append(0);
			}
		}
		plan[String("nodes")] = nodes;
		plan[String("ends")] = ends;
		plan[String("parents")] = parents;
		plan[String("material_flags")] = flags;
		// The first walk fills every cache.
		if (walk_once() != -1) {
			std::abort();
		}
		stand_in::clear_engine_writes();
	}

	int64_t walk_once() {
		const Ref<OstrelMaterialWalk> walk(binding->begin_walk(plan, bound, false, Color(0.5f, 0.5f, 0.5f, 1.0f), 0, true, 0.25, false));
		return walk->advance(bound, 0.25, false);
	}
};

void BM_MaterialWalkOverCachedNodes(benchmark::State &p_state) {
	CachedScene scene;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(scene.walk_once());
	}
	if (stand_in::engine_write_count() != 0) {
		p_state.SkipWithError("a cached walk wrote to the engine");
	}
	const stand_in::EngineCallMeter meter;
	benchmark::DoNotOptimize(scene.walk_once());
	const stand_in::EngineCalls calls = meter.elapsed();
	p_state.counters["engine_calls_per_node"] = double(calls.total()) / NODE_COUNT;
	p_state.counters["class_calls_per_node"] = double(calls.class_method + calls.cast) / NODE_COUNT;
	p_state.counters["time_per_node"] = benchmark::Counter(NODE_COUNT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MaterialWalkOverCachedNodes)->Unit(benchmark::kMillisecond);

} // namespace
