// Walking support and route clearance over the candidate index of a terrain of 10,000 faces.
//
// "walking/indexed": planar_walking_support_indexed for one-unit steps across the terrain; the
// counter "faces" is the mean number of candidate faces per call. "walking/cached_box" repeats one
// step, so the candidate list comes from the query cache. "clearance/fast_path": the actor walks
// well inside its remembered floor face, so the support script is asked has_upper_overlap only;
// "clearance/probe": the script reports an overlap, so the kernel probes and tests walking support.

#include "face_dictionaries.hpp"
#include "script_buckets.hpp"
#include "xz_floor_faces.hpp"

#include "kernel/collision_kernel.hpp"

#include <stand_in/script_stub.hpp>
#include <test_host/engine.hpp>

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace ostrel::kernel;

extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

constexpr double RADIUS = 0.4;

// 100 x 50 cells of one unit, two faces each, gently sloped; then one large floor face far away
// for the clearance's fast path.
std::vector<CollisionFace> terrain() {
	std::vector<CollisionFace> faces;
	const auto height = [](int p_x, int p_z) { return 0.01f * float((p_x * 7 + p_z * 3) % 11); };
	for (int x = 0; x < 100; x++) {
		for (int z = 0; z < 50; z++) {
			const float x0 = float(x);
			const float z0 = float(z);
			faces.push_back(kernel_test::xz_floor_face({ x0, height(x, z), z0 }, { x0 + 1, height(x + 1, z), z0 }, { x0, height(x, z + 1), z0 + 1 }));
			faces.push_back(kernel_test::xz_floor_face({ x0 + 1, height(x + 1, z + 1), z0 + 1 }, { x0, height(x, z + 1), z0 + 1 }, { x0 + 1, height(x + 1, z), z0 }));
		}
	}
	faces.push_back(kernel_test::xz_floor_face({ 200, 0, 0 }, { 260, 0, 0 }, { 200, 0, 60 }));
	return faces;
}

struct TerrainKernel {
	test_host::Engine engine{ ostrel_collision_init };
	godot::Variant instance;
	godot::OstrelCollisionKernel *kernel = nullptr;
	std::vector<CollisionFace> faces = terrain();

	TerrainKernel() {
		engine.initialize_all();
		instance = test_host::Engine::create("OstrelCollisionKernel");
		kernel = godot::Object::cast_to<godot::OstrelCollisionKernel>(instance);
		godot::Array dictionaries;
		for (const CollisionFace &face : faces) {
			dictionaries.append(kernel_test::face_dictionary(face));
		}
		kernel->configure(dictionaries);
		kernel->configure_candidates(kernel_test::script_buckets(faces), godot::Vector3(-10, -10, -10), godot::Vector3(300, 10, 100));
	}
};

// Steps of one unit along a path over the terrain, each asked once per pass.
std::vector<godot::Vector3> walk_points() {
	std::vector<godot::Vector3> points;
	for (int i = 0; i < 256; i++) {
		points.push_back(godot::Vector3(2.0f + float(i % 90), 0.4f, 2.0f + float((i * 7) % 45)));
	}
	return points;
}

void walking_indexed(benchmark::State &p_state) {
	TerrainKernel terrain_kernel;
	const std::vector<godot::Vector3> points = walk_points();
	size_t next = 0;
	int64_t supported = 0;
	int64_t candidate_faces = 0;
	for (const godot::Vector3 &point : points) {
		const godot::Vector3 lo(point.x - 0.8f, point.y - 1.2f, point.z - 0.8f);
		const godot::Vector3 hi(point.x + 1.0f + 0.8f, point.y + 1.2f, point.z + 0.8f);
		candidate_faces += godot::Array(terrain_kernel.kernel->candidates(lo, hi)).size();
	}
	for (auto _ : p_state) {
		const godot::Vector3 &start = points[next];
		next = (next + 1) % points.size();
		supported += terrain_kernel.kernel->planar_walking_support_indexed(start, start + godot::Vector3(1, 0, 0), RADIUS);
	}
	p_state.counters["faces"] = double(candidate_faces) / double(points.size());
	p_state.counters["supported"] = double(supported) / double(p_state.iterations());
}

void walking_cached_box(benchmark::State &p_state) {
	TerrainKernel terrain_kernel;
	const godot::Vector3 start(20.5f, 0.4f, 20.5f);
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(terrain_kernel.kernel->planar_walking_support_indexed(start, start + godot::Vector3(1, 0, 0.5f), RADIUS));
	}
}

// A support script whose floor is face p_floor_face; with p_overlap it reports an overlap above
// the remembered face, so the kernel probes.
void clearance(benchmark::State &p_state, bool p_overlap) {
	TerrainKernel terrain_kernel;
	const int64_t large_face = int64_t(terrain_kernel.faces.size()) - 1;
	godot::Ref<godot::stand_in::ScriptStub> script = memnew(godot::stand_in::ScriptStub);
	script->add_property("floor_face", large_face);
	script->add_method("has_upper_overlap", [p_overlap](godot::Object &, const std::vector<godot::Variant> &) { return godot::Variant(p_overlap); }, 3);
	script->add_method("floor_probe", [large_face](godot::Object &, const std::vector<godot::Variant> &p_args) {
		const godot::Vector3 point = p_args[1];
		godot::Dictionary probe;
		probe["normal"] = godot::Vector3(0, 1, 0);
		probe["material"] = int64_t(7);
		probe["position"] = godot::Vector3(point.x, 0, point.z);
		probe["face"] = large_face;
		return godot::Variant(probe);
	}, 3);
	godot::Ref<godot::RefCounted> support = memnew(godot::RefCounted);
	support->set_script(script);
	godot::Ref<godot::RefCounted> collision = memnew(godot::RefCounted);
	const godot::Vector3 start(220, 0.4f, 20);
	const godot::Vector3 target(221, 0.4f, 20.5f);
	int64_t clear = 0;
	for (auto _ : p_state) {
		clear += terrain_kernel.kernel->planar_route_clearance_indexed(support.ptr(), collision.ptr(), start, target, RADIUS);
	}
	p_state.counters["clear"] = double(clear) / double(p_state.iterations());
}

void clearance_fast_path(benchmark::State &p_state) {
	clearance(p_state, false);
}

void clearance_probe(benchmark::State &p_state) {
	clearance(p_state, true);
}

BENCHMARK(walking_indexed)->Name("walking/indexed");
BENCHMARK(walking_cached_box)->Name("walking/cached_box");
BENCHMARK(clearance_fast_path)->Name("clearance/fast_path");
BENCHMARK(clearance_probe)->Name("clearance/probe");

} // namespace
