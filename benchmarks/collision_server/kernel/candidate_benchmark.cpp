// The candidate index's box queries and item_candidates.
//
// "query/cached" and "query/single_cell" are the movement tests' common case: a small box around an
// actor asked again and again. "query/uncached" collects the same box afresh every time.
// "query/cells_64x64" visits its 4096 cells; "query/cells_100x100" walks the buckets instead.
//
// "items/still": none of the entries moved since the last call, so each costs five Dictionary reads
// and an exact comparison; "items/moving": every entry moved, so each box is computed again.

#include "kernel/candidate_index.hpp"
#include "kernel/candidate_query.hpp"
#include "kernel/collision_kernel.hpp"

#include <test_host/engine.hpp>

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace ostrel::kernel;

extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

// A terrain of 200 x 200 cells around the origin, each holding four faces of its own and one of a
// neighbour, as the scripts' bucketing of faces that cross cell borders gives.
CandidateIndex terrain_index() {
	CandidateIndex index;
	index.reserve(200 * 200);
	int64_t face = 0;
	for (int32_t x = -100; x < 100; x++) {
		for (int32_t z = -100; z < 100; z++) {
			index.add_bucket(x, z, { face, face + 1, face + 2, face + 3, face + 4 + 3 });
			face += 4;
		}
	}
	index.configure({ -800, -50, -800 }, { 800, 50, 800 });
	return index;
}

// A box of 2 x 2 cells around an actor near the origin.
constexpr Float3 SMALL_MINIMUM{ 6.0f, -1.0f, 6.5f };
constexpr Float3 SMALL_MAXIMUM{ 9.0f, 2.0f, 9.5f };

void query_cached(benchmark::State &p_state) {
	const CandidateIndex index = terrain_index();
	CandidateQueryCache cache;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(query_candidate_faces(index, cache, false, SMALL_MINIMUM, SMALL_MAXIMUM));
	}
}

void query_single_cell(benchmark::State &p_state) {
	const CandidateIndex index = terrain_index();
	CandidateQueryCache cache;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(query_candidate_faces(index, cache, false, { 1.0f, -1.0f, 1.5f }, { 3.0f, 2.0f, 3.5f }));
	}
}

// The box's cells collected without the cache, as `candidates` does before it builds its Array.
void collect_box(benchmark::State &p_state, Float3 p_minimum, Float3 p_maximum) {
	const CandidateIndex index = terrain_index();
	std::vector<int64_t> collected;
	for (auto _ : p_state) {
		const CandidateBox box = plan_candidate_box(index, false, p_minimum, p_maximum);
		collect_candidate_faces(index, box.cells, collected);
		benchmark::DoNotOptimize(collected.data());
	}
	p_state.counters["faces"] = double(collected.size());
}

void query_uncached(benchmark::State &p_state) {
	collect_box(p_state, SMALL_MINIMUM, SMALL_MAXIMUM);
}

void query_cells_64x64(benchmark::State &p_state) {
	collect_box(p_state, { -256.0f, 0.0f, -256.0f }, { 255.0f, 1.0f, 255.0f });
}

void query_cells_100x100(benchmark::State &p_state) {
	collect_box(p_state, { -400.0f, 0.0f, -400.0f }, { 399.0f, 1.0f, 399.0f });
}

// item_candidates on a kernel made as a script makes one, over range(0) entries spread on a grid;
// with p_moving every entry's position changes between calls.
void items(benchmark::State &p_state, bool p_moving) {
	const int64_t count = p_state.range(0);
	test_host::Engine engine(ostrel_collision_init);
	engine.initialize_all();
	const godot::Variant instance = test_host::Engine::create("OstrelCollisionKernel");
	godot::OstrelCollisionKernel *kernel = godot::Object::cast_to<godot::OstrelCollisionKernel>(instance);
	godot::Array entries;
	for (int64_t i = 0; i < count; i++) {
		godot::Dictionary entry;
		entry["collideable"] = true;
		entry["geometry"] = godot::String("crate");
		entry["position"] = godot::Vector3(float(i % 100) * 3.0f, 0.0f, float(i / 100) * 3.0f);
		entry["basis"] = godot::Basis(godot::Vector3(0, 1, 0), double(i % 7));
		entry["bounds"] = godot::AABB(godot::Vector3(-0.5, 0, -0.5), godot::Vector3(1, 1, 1));
		entries.append(entry);
	}
	const godot::Vector3 minimum(10, 0, 10);
	const godot::Vector3 maximum(20, 2, 20);
	kernel->item_candidates(entries, minimum, maximum);
	float shift = 0.0f;
	for (auto _ : p_state) {
		if (p_moving) {
			p_state.PauseTiming();
			shift = shift == 0.0f ? 0.25f : 0.0f;
			for (int64_t i = 0; i < count; i++) {
				godot::Dictionary entry = entries[i];
				entry["position"] = godot::Vector3(float(i % 100) * 3.0f + shift, 0.0f, float(i / 100) * 3.0f);
			}
			p_state.ResumeTiming();
		}
		benchmark::DoNotOptimize(kernel->item_candidates(entries, minimum, maximum));
	}
	p_state.counters["per_entry"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void items_still(benchmark::State &p_state) {
	items(p_state, false);
}

void items_moving(benchmark::State &p_state) {
	items(p_state, true);
}

BENCHMARK(query_cached)->Name("query/cached");
BENCHMARK(query_single_cell)->Name("query/single_cell");
BENCHMARK(query_uncached)->Name("query/uncached");
BENCHMARK(query_cells_64x64)->Name("query/cells_64x64");
BENCHMARK(query_cells_100x100)->Name("query/cells_100x100");
BENCHMARK(items_still)->Name("items/still")->Arg(10000);
BENCHMARK(items_moving)->Name("items/moving")->Arg(10000);

} // namespace
