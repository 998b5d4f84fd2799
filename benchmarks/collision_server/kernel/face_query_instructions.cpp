// Instruction counts per face of the ray and sphere queries, and per call of a bound ray or sphere
// that hits, for callgrind: only the query loops are instrumented.
//
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/dev/null
//       ./kernel_face_query_instructions KIND
//
// prints the number of faces tested (or bound calls made); callgrind's "Collected" total divided
// by it is the figure. KIND is one of box_rejected (a ray), sphere_box_rejected, ray_hit,
// sphere_interior, sphere_edge, bound_ray_hit, bound_sphere_hit. 64 different queries cycle, so
// that no single path is favoured. The bound kinds also print the engine calls and the heap
// allocations of one call.

#include "face_dictionaries.hpp"
#include "face_query_scenes.hpp"
#include "test_faces.hpp"

#include "kernel/collision_kernel.hpp"
#include "kernel/face_queries.hpp"

#include <stand_in/engine_calls.hpp>
#include <test_host/allocation_watch.hpp>
#include <test_host/engine.hpp>

#include <godot_cpp/variant/array.hpp>

#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <span>
#include <vector>

using namespace ostrel::kernel;

extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

constexpr int64_t FACES = 10000;
constexpr int QUERIES = 64;
constexpr int ROUNDS = 4;

// Query q of 64: a small shift of the base segment, keeping every face's verdict.
Float3 shifted(Float3 p_point, int p_query) {
	return { p_point.x + float(p_query % 8) * 0.001f, p_point.y, p_point.z + float(p_query / 8) * 0.001f };
}

std::vector<CollisionFace> faces_of(const char *p_kind) {
	if (std::strcmp(p_kind, "box_rejected") == 0 || std::strcmp(p_kind, "sphere_box_rejected") == 0) {
		return kernel_benchmark::faces_away_from_the_query(FACES);
	}
	if (std::strcmp(p_kind, "sphere_edge") == 0) {
		return kernel_benchmark::floors_beside_the_path(FACES);
	}
	// Floors under the path, each hit.
	std::vector<CollisionFace> faces;
	for (int64_t i = 0; i < FACES; i++) {
		faces.push_back(kernel_test::floor_face(-1.0f + float(i) / float(FACES)));
	}
	return faces;
}

struct Segment {
	Float3 start;
	Float3 end;
	double radius;
};

Segment segment_of(const char *p_kind) {
	if (std::strcmp(p_kind, "sphere_edge") == 0) {
		return { { 0.0f, 3.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, 0.5 };
	}
	return { { 0.0f, 3.0f, 0.0f }, { 0.0f, -3.0f, 0.0f }, 0.5 };
}

// The 64 queries, ROUNDS times over, counting those that found a face. Each kind of query gets a
// function of its own, so that the code of one does not change how the other is compiled.
template <typename Query>
[[gnu::noinline]] int64_t run_queries(Query p_query) {
	int64_t found = 0;
	CALLGRIND_START_INSTRUMENTATION;
	for (int round = 0; round < ROUNDS; round++) {
		for (int q = 0; q < QUERIES; q++) {
			found += p_query(q);
		}
	}
	CALLGRIND_STOP_INSTRUMENTATION;
	return found;
}

int64_t plain_queries(const char *p_kind) {
	const FaceTable table = kernel_test::make_table(faces_of(p_kind));
	std::vector<int64_t> indices(FACES);
	std::iota(indices.begin(), indices.end(), 0);
	const std::span<const int64_t> listed(indices);
	const Segment segment = segment_of(p_kind);
	auto sphere = [&](int p_query) {
		return sweep_sphere(table, shifted(segment.start, p_query), shifted(segment.end, p_query), segment.radius, listed).found();
	};
	auto ray = [&](int p_query) {
		return cast_ray(table, shifted(segment.start, p_query), shifted(segment.end, p_query), listed).found();
	};
	const int64_t found = std::strncmp(p_kind, "sphere", 6) == 0 ? run_queries(sphere) : run_queries(ray);
	std::fprintf(stderr, "found %lld\n", static_cast<long long>(found));
	return FACES * QUERIES * ROUNDS;
}

// The bound ray or sphere, called directly on a kernel loaded with one floor that every query hits.
int64_t bound_hits(bool p_sphere) {
	test_host::Engine engine(ostrel_collision_init);
	engine.initialize_all();
	const godot::Variant instance = test_host::Engine::create("OstrelCollisionKernel");
	godot::OstrelCollisionKernel *kernel = godot::Object::cast_to<godot::OstrelCollisionKernel>(instance);
	godot::Array faces;
	faces.append(kernel_test::face_dictionary(kernel_test::floor_face()));
	godot::Array indices;
	indices.append(0);
	if (!kernel->configure(faces)) {
		return 0;
	}
	int64_t hits = 0;
	const godot::stand_in::EngineCallMeter meter;
	const test_host::AllocationWatch allocation_watch;
	CALLGRIND_START_INSTRUMENTATION;
	for (int q = 0; q < QUERIES; q++) {
		const godot::Vector3 start = kernel_test::vector3(shifted({ 0.0f, 3.0f, 0.0f }, q));
		const godot::Vector3 end = kernel_test::vector3(shifted({ 0.0f, -3.0f, 0.0f }, q));
		hits += !(p_sphere ? kernel->sphere(start, end, 0.5, indices) : kernel->ray(start, end, indices)).is_empty();
	}
	CALLGRIND_STOP_INSTRUMENTATION;
	const uint64_t allocations = allocation_watch.count();
	const godot::stand_in::EngineCalls calls = meter.elapsed();
	std::fprintf(stderr, "hits %lld, engine calls per call %.1f (lifetime %.1f, variant %.1f, builtin methods %.1f), allocations per call %.1f\n",
			static_cast<long long>(hits), double(calls.total()) / QUERIES, double(calls.lifetime) / QUERIES, double(calls.variant) / QUERIES,
			double(calls.builtin_method) / QUERIES, double(allocations) / QUERIES);
	return QUERIES;
}

} // namespace

int main(int p_argc, char **p_argv) {
	if (p_argc != 2) {
		std::fprintf(stderr, "usage: %s box_rejected|sphere_box_rejected|ray_hit|sphere_interior|sphere_edge|bound_ray_hit|bound_sphere_hit\n", p_argv[0]);
		return 2;
	}
	const bool bound_ray = std::strcmp(p_argv[1], "bound_ray_hit") == 0;
	const bool bound_sphere = std::strcmp(p_argv[1], "bound_sphere_hit") == 0;
	const int64_t count = bound_ray || bound_sphere ? bound_hits(bound_sphere) : plain_queries(p_argv[1]);
	std::printf("%lld\n", static_cast<long long>(count));
	return 0;
}
