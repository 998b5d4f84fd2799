// Time per candidate face of the ray and sphere queries.
//
// The plain queries take a span of indices; the bound ones ("bound_ray", "bound_sphere") take the
// script's Array and read each element with the engine's conversion, as scripts call them.
//
// "box_rejected": every candidate's box misses the query's box, the common case for candidates
// from neighbouring cells. "near": the candidates lie around the query, so most reach the plane
// and inside tests and some are hit. "edge_contact": every candidate is an accepted sphere edge
// contact, the sweep's worst case.
//
// The bound ones also report "engine_calls": the calls into the engine one query makes (argument
// conversions, reading the indices, building the answer), as the stand-in counts them.

#include "face_dictionaries.hpp"
#include "face_query_scenes.hpp"
#include "test_faces.hpp"

#include "kernel/collision_kernel.hpp"
#include "kernel/face_queries.hpp"

#include <stand_in/engine_calls.hpp>
#include <test_host/engine.hpp>

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <span>
#include <vector>

using namespace ostrel::kernel;
using kernel_benchmark::faces_away_from_the_query;
using kernel_benchmark::floors_beside_the_path;

extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

constexpr Float3 QUERY_START{ 0.0f, 3.0f, 0.0f };
constexpr Float3 QUERY_END{ 0.5f, -3.0f, 0.25f };
constexpr double QUERY_RADIUS = 0.5;

// Random triangles in a small cube around the query.
std::vector<CollisionFace> faces_near_the_query(int64_t p_count) {
	std::mt19937 random(7);
	std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
	auto point = [&] { return Float3{ coordinate(random), coordinate(random), coordinate(random) }; };
	std::vector<CollisionFace> faces;
	while (int64_t(faces.size()) < p_count) {
		const CollisionFace face = kernel_test::make_face(point(), point(), point());
		if (face_values_are_finite(face)) {
			faces.push_back(face);
		}
	}
	return faces;
}

std::vector<int64_t> every_index(int64_t p_count) {
	std::vector<int64_t> indices(static_cast<size_t>(p_count));
	std::iota(indices.begin(), indices.end(), 0);
	return indices;
}

// 64 different queries, cycled so that branch prediction cannot learn one path: small shifts of
// the base segment.
constexpr int QUERY_COUNT = 64;

Float3 shifted(Float3 p_point, int p_query) {
	return { p_point.x + float(p_query % 8) * 0.01f, p_point.y, p_point.z + float(p_query / 8) * 0.01f };
}

FaceHit query_ray(const FaceTable &p_table, std::span<const int64_t> p_indices, int p_query) {
	return cast_ray(p_table, shifted(QUERY_START, p_query), shifted(QUERY_END, p_query), p_indices);
}

FaceHit query_sphere(const FaceTable &p_table, std::span<const int64_t> p_indices, int p_query) {
	return sweep_sphere(p_table, shifted(QUERY_START, p_query), shifted(QUERY_END, p_query), QUERY_RADIUS, p_indices);
}

// The path that floors_beside_the_path is made for.
FaceHit query_sphere_down_to_the_origin(const FaceTable &p_table, std::span<const int64_t> p_indices, int p_query) {
	return sweep_sphere(p_table, shifted({ 0.0f, 3.0f, 0.0f }, p_query), shifted({ 0.0f, 0.0f, 0.0f }, p_query), 0.5, p_indices);
}

// Runs p_query over the range(0) faces made by MakeFaces, every face a candidate once.
template <auto MakeFaces, auto Query>
void face_query(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	const FaceTable table = kernel_test::make_table(MakeFaces(count));
	const std::vector<int64_t> indices = every_index(count);
	int query = 0;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(Query(table, indices, query));
		query = (query + 1) % QUERY_COUNT;
	}
	p_state.counters["per_face"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

godot::Dictionary bound_ray(const godot::OstrelCollisionKernel &p_kernel, const godot::Array &p_indices) {
	return p_kernel.ray(kernel_test::vector3(QUERY_START), kernel_test::vector3(QUERY_END), p_indices);
}

godot::Dictionary bound_sphere(const godot::OstrelCollisionKernel &p_kernel, const godot::Array &p_indices) {
	return p_kernel.sphere(kernel_test::vector3(QUERY_START), kernel_test::vector3(QUERY_END), QUERY_RADIUS, p_indices);
}

// The bound method called directly on a kernel that configure loaded from face Dictionaries.
template <auto MakeFaces, auto Query>
void bound_face_query(benchmark::State &p_state) {
	const int64_t count = p_state.range(0);
	test_host::Engine engine(ostrel_collision_init);
	engine.initialize_all();
	const godot::Variant instance = test_host::Engine::create("OstrelCollisionKernel");
	godot::OstrelCollisionKernel *kernel = godot::Object::cast_to<godot::OstrelCollisionKernel>(instance);
	godot::Array faces;
	godot::Array indices;
	for (const CollisionFace &face : MakeFaces(count)) {
		indices.append(faces.size());
		faces.append(kernel_test::face_dictionary(face));
	}
	if (!kernel->configure(faces)) {
		p_state.SkipWithError("configure refused the faces");
		return;
	}
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(Query(*kernel, indices));
	}
	const godot::stand_in::EngineCallMeter meter;
	benchmark::DoNotOptimize(Query(*kernel, indices));
	p_state.counters["engine_calls"] = double(meter.elapsed().total());
	p_state.counters["per_face"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(face_query<faces_away_from_the_query, query_ray>)->Name("ray/box_rejected")->Arg(1000)->Arg(100000);
BENCHMARK(face_query<faces_near_the_query, query_ray>)->Name("ray/near")->Arg(1000)->Arg(100000);
BENCHMARK(face_query<faces_away_from_the_query, query_sphere>)->Name("sphere/box_rejected")->Arg(1000)->Arg(100000);
BENCHMARK(face_query<faces_near_the_query, query_sphere>)->Name("sphere/near")->Arg(1000)->Arg(100000);
BENCHMARK(face_query<floors_beside_the_path, query_sphere_down_to_the_origin>)->Name("sphere/edge_contact")->Arg(1000)->Arg(100000);
BENCHMARK(bound_face_query<faces_away_from_the_query, bound_ray>)->Name("bound_ray/box_rejected")->Arg(1000)->Arg(100000);
BENCHMARK(bound_face_query<faces_near_the_query, bound_ray>)->Name("bound_ray/near")->Arg(1000)->Arg(100000);
BENCHMARK(bound_face_query<faces_away_from_the_query, bound_sphere>)->Name("bound_sphere/box_rejected")->Arg(1000)->Arg(100000);
BENCHMARK(bound_face_query<faces_near_the_query, bound_sphere>)->Name("bound_sphere/near")->Arg(1000)->Arg(100000);

} // namespace
