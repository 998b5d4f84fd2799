// The projection mirror, snapshot, scene command and render mask passes over 10,000 records in
// the steady state: every copy already in step, every command cached, every mask already cleared.
// Reports the time, the engine calls and the engine writes per record.

#include "material_binding.hpp"
#include "projection_snapshot.hpp"

#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/utility_functions.hpp>
#include <stand_in/engine_calls.hpp>
#include <stand_in/engine_writes.hpp>
#include <stand_in/scene.hpp>
#include <stand_in/script_stub.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace godot;
using ostrel::OstrelMaterialBinding;

namespace {

// The shared part node comes on top of this count in the mask lists, which therefore hold 10,001
// entries.
constexpr int RECORD_COUNT = 10000;

// RECORD_COUNT sources in a grid, each with a copy, paired in mirror records, scene records with
// a cached "opaque" command, and a node list for the render masks.
struct MirroredScene {
	// The tree owns the nodes. The records below hold plain pointers or weak references to them
	// and rely on it staying alive.
	stand_in::TestSceneTree scene;
	Ref<OstrelMaterialBinding> binding = memnew(OstrelMaterialBinding);
	Array mirror_records;
	Dictionary casters;
	Dictionary touched;
	Array caster_keys;
	Array scene_records;
	Array draws;
	Array commands;
	Array mask_nodes;
	PackedInt32Array mask_ends;
	Dictionary hidden;

	// Builds the input of all the passes at once, then runs each stateful pass once, so that the
	// benchmarks find nothing left to bring in step.
	MirroredScene() {
		Ref<stand_in::ScriptStub> copy_script = memnew(stand_in::ScriptStub);
		copy_script->add_property("last_frame", int64_t(0));
		const Ref<ShaderMaterial> material = memnew(ShaderMaterial);
		const Ref<Material> backing = memnew(Material);
		Node3D *part = memnew(Node3D);
		scene.root()->add_child(part);
		mask_nodes.append(part);
		// Each entry is the index one past the end of a node's subtree. The part is node 0 and its
		// subtree covers the whole list, so its end is 10,001.
		mask_ends.append(RECORD_COUNT + 1);
		for (int i = 0; i < RECORD_COUNT; i++) {
			MeshInstance3D *source = memnew(MeshInstance3D);
			source->set_mesh(stand_in::mesh_with_surfaces(1));
			source->set_transform(Transform3D(Basis(), Vector3(float(i % 100), 0.0f, float(i / 100))));
			source->set_instance_shader_parameter("source_lit", true);
			part->add_child(source);
			mask_nodes.append(source);
			// Source i is node i + 1 and has no children, so its subtree ends at i + 2: source 0
			// is node 1 and ends at 2.
			mask_ends.append(i + 2);

			MeshInstance3D *copy = memnew(MeshInstance3D);
			scene.root()->add_child(copy);
			Dictionary mirror;
			mirror[String("source")] = UtilityFunctions::weakref(source);
			mirror[String("copy")] = copy;
			mirror_records.append(mirror);
			// The caster is the same Dictionary as the mirror record, not a copy, so what a pass
			// stores in one is visible through the other.
			casters[int64_t(i)] = mirror;
			caster_keys.append(int64_t(i));
			touched[int64_t(i)] = true;

			// The scene pass gets a copy of its own, separate from the mirror copy, so the two
			// groups of passes do not write to the same node. Its script supplies the last_frame
			// property.
			MeshInstance3D *scene_copy = memnew(MeshInstance3D);
			scene_copy->set_script(copy_script);
			scene.root()->add_child(scene_copy);
			Dictionary command;
			// The mesh is read back from the source, so it has to be set there first. Depth,
			// blend, layer and priority repeat the values prepare() passes (false, mix, 1 and 0),
			// and mesh and backing match the record's source and backing, so that the stored
			// command fits the request.
			command[String("mesh")] = source->get_mesh();
			command[String("depth")] = false;
			command[String("blend")] = String("mix");
			command[String("layer")] = int64_t(1);
			command[String("priority")] = int64_t(0);
			command[String("backing")] = backing;
			command[String("summary")] = int64_t(i);
			command[String("source")] = source;
			command[String("copy")] = scene_copy;
			command[String("material")] = material;
			Array cache;
			cache.resize(6);
			command[String("parameters")] = cache;
			Dictionary prepared;
			// Filed under the same word, opaque, that prepare() asks for.
			prepared[String("opaque")] = command;
			Dictionary record;
			record[String("source")] = source;
			record[String("backing")] = backing;
			record[String("prepared_draws")] = prepared;
			scene_records.append(record);
		}
		// The first calls bring everything in step.
		if (binding->sync_projection(mirror_records, true, 0) != RECORD_COUNT || binding->sync_world_depth(mirror_records, 0) != RECORD_COUNT ||
				prepare() != RECORD_COUNT || mask() != RECORD_COUNT + 1) {
			std::abort();
		}
		// Comes after prepare(), which fills the command list this call reads. The writes of the
		// whole setup are then cleared from the count.
		binding->sync_scene_copies(commands, Transform3D(), false, 1);
		stand_in::clear_engine_writes();
	}

	// Both output lists are emptied first, so a repeated call does not pile up commands. The list
	// stays filled afterwards as the input of sync_scene_copies.
	int64_t prepare() {
		draws.clear();
		commands.clear();
		return binding->prepare_scene_commands(scene_records, "opaque", false, "mix", 1, 0, draws, commands, 0);
	}

	// The hidden Dictionary is a member and carries over from call to call, while the empty one
	// beside it is made anew each time.
	int64_t mask() { return binding->mask_render_sources(mask_nodes, mask_ends, hidden, Dictionary(), 0, true); }
};

// Built on first use and never deleted, so its destructor does not run during program exit. All
// benchmarks work on this one scene, so whatever state a pass leaves behind is what the next one
// finds.
MirroredScene &mirrored_scene() {
	static MirroredScene *scene = new MirroredScene();
	return *scene;
}

// Runs p_pass per iteration and reports the time, the engine calls and the engine writes per
// record.
template <class Pass>
void run_pass(benchmark::State &p_state, int64_t p_records, Pass &&p_pass) {
	// Fetched before the timed loop, because the first call builds the whole scene.
	MirroredScene &scene = mirrored_scene();
	for (auto _ : p_state) {
		p_pass(scene);
	}
	// One extra pass after the timing supplies the counts. Clearing here drops the writes of the
	// timed iterations, whose number varies, so the count belongs to a single pass.
	stand_in::clear_engine_writes();
	const stand_in::EngineCallMeter meter;
	p_pass(scene);
	// Read straight after the pass, before any other work can add to the meter.
	p_state.counters["engine_calls_per_record"] = double(meter.elapsed().total()) / double(p_records);
	p_state.counters["writes_per_record"] = double(stand_in::engine_write_count()) / double(p_records);
	p_state.counters["time_per_record"] = benchmark::Counter(double(p_records), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SyncProjection(benchmark::State &p_state) {
	run_pass(p_state, RECORD_COUNT, [](MirroredScene &s) { benchmark::DoNotOptimize(s.binding->sync_projection(s.mirror_records, true, 0)); });
}
BENCHMARK(BM_SyncProjection)->Unit(benchmark::kMillisecond);

void BM_SyncWorldDepth(benchmark::State &p_state) {
	run_pass(p_state, RECORD_COUNT, [](MirroredScene &s) { benchmark::DoNotOptimize(s.binding->sync_world_depth(s.mirror_records, 0)); });
}
BENCHMARK(BM_SyncWorldDepth)->Unit(benchmark::kMillisecond);

// Every caster touched this frame: the pass only looks the keys up.
void BM_FinishProjectionCastersAllTouched(benchmark::State &p_state) {
	run_pass(p_state, RECORD_COUNT, [](MirroredScene &s) { benchmark::DoNotOptimize(s.binding->finish_projection_casters(s.casters, s.touched, s.caster_keys, 0)); });
}
BENCHMARK(BM_FinishProjectionCastersAllTouched)->Unit(benchmark::kMillisecond);

// No caster touched: every copy is hidden again (one write each), none freed.
void BM_FinishProjectionCastersNoneTouched(benchmark::State &p_state) {
	// Made once outside the pass and captured by reference, so building the empty Dictionary is
	// not part of the timing.
	const Dictionary none;
	run_pass(p_state, RECORD_COUNT, [&](MirroredScene &s) { benchmark::DoNotOptimize(s.binding->finish_projection_casters(s.casters, none, s.caster_keys, 0)); });
}
BENCHMARK(BM_FinishProjectionCastersNoneTouched)->Unit(benchmark::kMillisecond);

void BM_ValidateProjectionChunks(benchmark::State &p_state) {
	run_pass(p_state, RECORD_COUNT, [](MirroredScene &s) { benchmark::DoNotOptimize(s.binding->validate_projection_chunks(s.mirror_records)); });
}
BENCHMARK(BM_ValidateProjectionChunks)->Unit(benchmark::kMillisecond);

void BM_ProjectionSnapshotValid(benchmark::State &p_state) {
	// The snapshot is taken once, ahead of the loop, so only the validity check is timed. When a
	// filter selects this benchmark alone, this line is also what builds the scene.
	const Ref<ostrel::OstrelProjectionSnapshot> snapshot = mirrored_scene().binding->begin_projection_snapshot(mirrored_scene().mirror_records);
	if (snapshot.is_null()) {
		p_state.SkipWithError("no snapshot");
		return;
	}
	run_pass(p_state, RECORD_COUNT, [&](MirroredScene &) { benchmark::DoNotOptimize(snapshot->valid()); });
}
BENCHMARK(BM_ProjectionSnapshotValid)->Unit(benchmark::kMillisecond);

void BM_PrepareSceneCommands(benchmark::State &p_state) {
	run_pass(p_state, RECORD_COUNT, [](MirroredScene &s) { benchmark::DoNotOptimize(s.prepare()); });
}
BENCHMARK(BM_PrepareSceneCommands)->Unit(benchmark::kMillisecond);

// Two writes per record every call: the frame serial and the visibility.
void BM_SyncSceneCopies(benchmark::State &p_state) {
	// Nothing is returned to keep alive here; the work lies in the writes to the copies. The
	// constructor has already filled the command list, so this runs without the command benchmark
	// before it.
	run_pass(p_state, RECORD_COUNT, [](MirroredScene &s) { s.binding->sync_scene_copies(s.commands, Transform3D(), false, 1); });
}
BENCHMARK(BM_SyncSceneCopies)->Unit(benchmark::kMillisecond);

void BM_MaskRenderSources(benchmark::State &p_state) {
	// Divides by one more than the records because the part node is walked too.
	run_pass(p_state, RECORD_COUNT + 1, [](MirroredScene &s) { benchmark::DoNotOptimize(s.mask()); });
}
BENCHMARK(BM_MaskRenderSources)->Unit(benchmark::kMillisecond);

} // namespace
