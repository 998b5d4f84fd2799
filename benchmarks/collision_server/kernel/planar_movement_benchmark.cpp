// Time per face edge and per actor of the planar movement tests.
//
// "far": the edges or actors lie well away from the step; "near_miss": they run beside the step's
// path just beyond the disc's reach; "crossing": the disc reaches every one of them.
//
// "edge/..." times the moving-disc primitives alone over a list of edges; "route/..." and
// "contact/..." the kernel's route blocking and movement contact over wall faces (three XZ edges
// each) and actors. Route blocking answers at its first blocking edge, so its crossing case is one
// wall among far ones, measured per call. The "bound_..." forms take the script's Arrays and also
// report "engine_calls", the calls into the engine one call makes, as the stand-in counts them.
//
// "indexed/...": planar_route_blocked_indexed on a terrain of 10,000 wall faces in 2,500 cells of
// the candidate index, for steps whose box covers two cells. "cached": the same step again and
// again, answered from the query cache; "uncached": 128 different steps in turn, so that every
// query collects its cells afresh (the cache empties itself at 64 boxes). "faces" is the number
// of candidate faces one step examines.

#include "face_dictionaries.hpp"
#include "test_faces.hpp"

#include "kernel/collision_kernel.hpp"
#include "kernel/moving_disc.hpp"
#include "kernel/planar_movement_contact.hpp"
#include "kernel/planar_route_blocking.hpp"

#include <stand_in/engine_calls.hpp>
#include <test_host/engine.hpp>

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

using namespace ostrel::kernel;

extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

// The step: along +X from the origin at height 1, radius 0.5.
constexpr Float3 STEP_START{ 0.0f, 1.0f, 0.0f };
constexpr Float3 STEP_END{ 2.0f, 1.0f, 0.0f };
constexpr double STEP_RADIUS = 0.5;

enum class Placement { FAR, NEAR_MISS, CROSSING };

// Edge i of p_count, placed relative to the step.
void edge_for(Placement p_placement, int64_t p_i, PlanarVector &r_a, PlanarVector &r_b) {
	const float spread = float(p_i % 64) * 0.01f;
	switch (p_placement) {
		case Placement::FAR: // a short edge across the path, far ahead
			r_a = { 100.0f + spread, -1.0f };
			r_b = { 100.0f + spread, 1.0f };
			break;
		case Placement::NEAR_MISS: // beside the path, parallel to it, just out of reach
			r_a = { -1.0f + spread, 0.55f + spread };
			r_b = { 3.0f + spread, 0.56f + spread };
			break;
		case Placement::CROSSING: // across the path
			r_a = { 1.0f + spread, -1.0f };
			r_b = { 1.0f + spread, 1.0f };
			break;
	}
}

PlanarSweep step_sweep() {
	return { planar(STEP_START), planar(STEP_END) - planar(STEP_START), STEP_RADIUS, true };
}

struct Edge {
	PlanarVector a, b;
};

std::vector<Edge> edges_for(Placement p_placement, int64_t p_count) {
	std::vector<Edge> edges(static_cast<size_t>(p_count));
	for (int64_t i = 0; i < p_count; i++) {
		edge_for(p_placement, i, edges[size_t(i)].a, edges[size_t(i)].b);
	}
	return edges;
}

void set_rate(benchmark::State &p_state, int64_t p_count, const char *p_unit) {
	p_state.counters[p_unit] = benchmark::Counter(double(p_count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <Placement P>
void edge_crossing(benchmark::State &p_state) {
	const std::vector<Edge> edges = edges_for(P, p_state.range(0));
	const PlanarSweep sweep = step_sweep();
	for (auto _ : p_state) {
		int64_t crossed = 0;
		for (const Edge &edge : edges) {
			crossed += disc_path_crosses_edge(sweep, edge.a, edge.b);
		}
		benchmark::DoNotOptimize(crossed);
	}
	set_rate(p_state, p_state.range(0), "per_edge");
}

template <Placement P>
void edge_contact(benchmark::State &p_state) {
	const std::vector<Edge> edges = edges_for(P, p_state.range(0));
	for (auto _ : p_state) {
		PlanarSweep sweep = step_sweep();
		double earliest = 2.0;
		for (const Edge &edge : edges) {
			const DiscContact contact = disc_contact_with_edge(sweep, edge.a, edge.b);
			earliest = contact.hit && contact.t < earliest ? contact.t : earliest;
		}
		benchmark::DoNotOptimize(earliest);
	}
	set_rate(p_state, p_state.range(0), "per_edge");
}

// Wall-material triangles flat at the step's height, each with three XZ edges placed as P: a
// triangle whose first edge is the placed edge and whose other corner lies farther out.
std::vector<CollisionFace> wall_faces(Placement p_placement, int64_t p_count) {
	std::vector<CollisionFace> faces;
	for (int64_t i = 0; i < p_count; i++) {
		PlanarVector a, b;
		edge_for(p_placement, i, a, b);
		const PlanarVector c = p_placement == Placement::NEAR_MISS ? PlanarVector{ a.x, a.z + 2.0f } : PlanarVector{ a.x + 1.0f, a.z };
		faces.push_back(kernel_test::make_face({ a.x, 1.0f, a.z }, { b.x, 1.0f, b.z }, { c.x, 1.0f, c.z }, MATERIAL_WALL));
	}
	return faces;
}

std::vector<int64_t> every_index(int64_t p_count) {
	std::vector<int64_t> indices(static_cast<size_t>(p_count));
	std::iota(indices.begin(), indices.end(), 0);
	return indices;
}

template <Placement P>
void route(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	const FaceTable table = kernel_test::make_table(wall_faces(P, count));
	const std::vector<int64_t> indices = every_index(count);
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(faces_block_planar_route(table, STEP_START, STEP_END, STEP_RADIUS, std::span<const int64_t>(indices)));
	}
	set_rate(p_state, 3 * count, "per_edge");
}

// One crossing wall after p_count - 1 far ones: the early answer.
void route_blocked_by_the_last(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	std::vector<CollisionFace> faces = wall_faces(Placement::FAR, count - 1);
	faces.push_back(wall_faces(Placement::CROSSING, 1)[0]);
	const FaceTable table = kernel_test::make_table(faces);
	const std::vector<int64_t> indices = every_index(count);
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(faces_block_planar_route(table, STEP_START, STEP_END, STEP_RADIUS, std::span<const int64_t>(indices)));
	}
	set_rate(p_state, 3 * count, "per_edge");
}

// Plain lists for the contact core.
template <typename T>
struct PlainList {
	std::vector<T> values;
	int64_t size() const { return int64_t(values.size()); }
	bool read(int64_t p_position, T &r_value) const {
		r_value = values[size_t(p_position)];
		return true;
	}
};

PlainList<ActorDisc> actors_for(Placement p_placement, int64_t p_count) {
	PlainList<ActorDisc> actors;
	for (int64_t i = 0; i < p_count; i++) {
		PlanarVector a, b;
		edge_for(p_placement, i, a, b);
		const float side = p_placement == Placement::NEAR_MISS ? 0.5f : 0.0f; // 0.5 + 0.5 radius beside the path
		actors.values.push_back({ { (a.x + b.x) * 0.5f, 1.0f, a.z + side }, 0.5 });
	}
	return actors;
}

template <Placement P>
void contact_faces(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	const FaceTable table = kernel_test::make_table(wall_faces(P, count));
	PlainList<int64_t> indices{ every_index(count) };
	const PlainList<ActorDisc> actors;
	const PlainList<ItemBox> items;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(find_planar_movement_contact(table, STEP_START, STEP_END, STEP_RADIUS, indices, actors, items));
	}
	set_rate(p_state, 3 * count, "per_edge");
}

template <Placement P>
void contact_actors(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	const FaceTable table;
	const PlainList<int64_t> indices;
	const PlainList<ActorDisc> actors = actors_for(P, count);
	const PlainList<ItemBox> items;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(find_planar_movement_contact(table, STEP_START, STEP_END, STEP_RADIUS, indices, actors, items));
	}
	set_rate(p_state, count, "per_actor");
}

// A kernel made by the test host and loaded by configure, for the bound forms.
class LoadedKernel {
public:
	explicit LoadedKernel(const std::vector<CollisionFace> &p_faces) {
		engine.initialize_all();
		instance = test_host::Engine::create("OstrelCollisionKernel");
		kernel = godot::Object::cast_to<godot::OstrelCollisionKernel>(instance);
		godot::Array faces;
		for (const CollisionFace &face : p_faces) {
			indices.append(faces.size());
			faces.append(kernel_test::face_dictionary(face));
		}
		loaded = kernel->configure(faces);
	}

	test_host::Engine engine{ ostrel_collision_init };
	godot::Variant instance;
	godot::OstrelCollisionKernel *kernel = nullptr;
	godot::Array indices;
	bool loaded = false;
};

// The engine calls of one more call of p_call, as the stand-in counts them.
template <typename Call>
void count_engine_calls(benchmark::State &p_state, Call &&p_call) {
	const godot::stand_in::EngineCallMeter meter;
	benchmark::DoNotOptimize(p_call());
	p_state.counters["engine_calls"] = double(meter.elapsed().total());
}

template <Placement P>
void bound_route(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	LoadedKernel bound(wall_faces(P, count));
	if (!bound.loaded) {
		p_state.SkipWithError("configure refused the faces");
		return;
	}
	const auto call = [&] { return bound.kernel->planar_route_blocked(kernel_test::vector3(STEP_START), kernel_test::vector3(STEP_END), STEP_RADIUS, bound.indices); };
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(call());
	}
	count_engine_calls(p_state, call);
	set_rate(p_state, 3 * count, "per_edge");
}

template <Placement P>
void bound_contact_faces(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	LoadedKernel bound(wall_faces(P, count));
	if (!bound.loaded) {
		p_state.SkipWithError("configure refused the faces");
		return;
	}
	const godot::Array none;
	const auto call = [&] {
		return bound.kernel->planar_movement_contact(kernel_test::vector3(STEP_START), kernel_test::vector3(STEP_END), STEP_RADIUS, bound.indices, none, none);
	};
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(call());
	}
	count_engine_calls(p_state, call);
	set_rate(p_state, 3 * count, "per_edge");
}

template <Placement P>
void bound_contact_actors(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	LoadedKernel bound({});
	godot::Array actors;
	for (const ActorDisc &actor : actors_for(P, count).values) {
		godot::Array record;
		record.append(kernel_test::vector3(actor.position));
		record.append(actor.radius);
		record.append(godot::Variant());
		actors.append(record);
	}
	const godot::Array none;
	const auto call = [&] {
		return bound.kernel->planar_movement_contact(kernel_test::vector3(STEP_START), kernel_test::vector3(STEP_END), STEP_RADIUS, none, actors, none);
	};
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(call());
	}
	count_engine_calls(p_state, call);
	set_rate(p_state, count, "per_actor");
}

// 50 x 50 cells of 8 units from the origin, four small wall-material triangles in each, none
// nearer than 1 to a cell border; each face in the bucket of its cell.
constexpr int32_t TERRAIN_CELLS = 50;

std::vector<CollisionFace> terrain_faces() {
	std::vector<CollisionFace> faces;
	for (int32_t x = 0; x < TERRAIN_CELLS; x++) {
		for (int32_t z = 0; z < TERRAIN_CELLS; z++) {
			for (int k = 0; k < 4; k++) {
				const float fx = float(x) * 8.0f + 1.0f + float(k % 2) * 4.0f;
				const float fz = float(z) * 8.0f + 1.0f + float(k / 2) * 4.0f;
				faces.push_back(kernel_test::make_face({ fx, 1.0f, fz }, { fx, 1.0f, fz + 2.0f }, { fx + 2.0f, 1.0f, fz }, MATERIAL_WALL));
			}
		}
	}
	return faces;
}

godot::Dictionary terrain_buckets() {
	godot::Dictionary buckets;
	int64_t face = 0;
	for (int32_t x = 0; x < TERRAIN_CELLS; x++) {
		for (int32_t z = 0; z < TERRAIN_CELLS; z++) {
			godot::Array list;
			for (int k = 0; k < 4; k++) {
				list.append(face++);
			}
			buckets[godot::Vector2i(x, z)] = list;
		}
	}
	return buckets;
}

// Step p_i: across the border between cells (x, z) and (x + 1, z), between the faces, clear.
void terrain_step(int64_t p_i, godot::Vector3 &r_start, godot::Vector3 &r_end) {
	const float x = float(1 + p_i % 40) * 8.0f;
	const float z = float(1 + p_i / 40 % 40) * 8.0f + 3.5f;
	r_start = godot::Vector3(x - 0.25f, 1.0f, z);
	r_end = godot::Vector3(x + 0.25f, 1.0f, z);
}

template <int64_t Steps>
void indexed_route(benchmark::State &p_state) {
	LoadedKernel bound(terrain_faces());
	if (!bound.loaded || !bound.kernel->configure_candidates(terrain_buckets(), godot::Vector3(0, -10, 0), godot::Vector3(400, 10, 400))) {
		p_state.SkipWithError("the terrain was refused");
		return;
	}
	std::vector<godot::Vector3> starts(Steps), ends(Steps);
	for (int64_t i = 0; i < Steps; i++) {
		terrain_step(i, starts[size_t(i)], ends[size_t(i)]);
	}
	int64_t i = 0;
	const auto call = [&] {
		const int64_t blocked = bound.kernel->planar_route_blocked_indexed(starts[size_t(i)], ends[size_t(i)], 0.3);
		i = i + 1 == Steps ? 0 : i + 1;
		return blocked;
	};
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(call());
	}
	count_engine_calls(p_state, call);
	p_state.counters["faces"] = 8;
}

BENCHMARK(edge_crossing<Placement::FAR>)->Name("edge_crossing/far")->Arg(1000);
BENCHMARK(edge_crossing<Placement::NEAR_MISS>)->Name("edge_crossing/near_miss")->Arg(1000);
BENCHMARK(edge_crossing<Placement::CROSSING>)->Name("edge_crossing/crossing")->Arg(1000);
BENCHMARK(edge_contact<Placement::FAR>)->Name("edge_contact/far")->Arg(1000);
BENCHMARK(edge_contact<Placement::NEAR_MISS>)->Name("edge_contact/near_miss")->Arg(1000);
BENCHMARK(edge_contact<Placement::CROSSING>)->Name("edge_contact/crossing")->Arg(1000);
BENCHMARK(route<Placement::FAR>)->Name("route/far")->Arg(1000);
BENCHMARK(route<Placement::NEAR_MISS>)->Name("route/near_miss")->Arg(1000);
BENCHMARK(route_blocked_by_the_last)->Name("route/far_then_crossing")->Arg(1000);
BENCHMARK(contact_faces<Placement::FAR>)->Name("contact/faces_far")->Arg(1000);
BENCHMARK(contact_faces<Placement::NEAR_MISS>)->Name("contact/faces_near_miss")->Arg(1000);
BENCHMARK(contact_faces<Placement::CROSSING>)->Name("contact/faces_crossing")->Arg(1000);
BENCHMARK(contact_actors<Placement::FAR>)->Name("contact/actors_far")->Arg(1000);
BENCHMARK(contact_actors<Placement::NEAR_MISS>)->Name("contact/actors_near_miss")->Arg(1000);
BENCHMARK(contact_actors<Placement::CROSSING>)->Name("contact/actors_touched")->Arg(1000);
BENCHMARK(bound_route<Placement::FAR>)->Name("bound_route/far")->Arg(1000);
BENCHMARK(bound_route<Placement::NEAR_MISS>)->Name("bound_route/near_miss")->Arg(1000);
BENCHMARK(bound_contact_faces<Placement::FAR>)->Name("bound_contact/faces_far")->Arg(1000);
BENCHMARK(bound_contact_faces<Placement::CROSSING>)->Name("bound_contact/faces_crossing")->Arg(1000);
BENCHMARK(bound_contact_actors<Placement::FAR>)->Name("bound_contact/actors_far")->Arg(1000);
BENCHMARK(bound_contact_actors<Placement::CROSSING>)->Name("bound_contact/actors_touched")->Arg(1000);
BENCHMARK(indexed_route<1>)->Name("indexed/cached");
BENCHMARK(indexed_route<128>)->Name("indexed/uncached");

} // namespace
