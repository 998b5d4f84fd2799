// Light edges over 10,000 light pool entries: a third character lights, a third visible lights,
// a third seen lights whose source is off screen (the edge box test). Reports the time per entry.

#include "material_binding.hpp"
#include "pass_benchmark.hpp"

#include <godot_cpp/core/memory.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace godot;
using ostrel::OstrelMaterialBinding;

namespace {

constexpr int ENTRY_COUNT = 10000;

struct LightScene {
	Ref<OstrelMaterialBinding> binding = memnew(OstrelMaterialBinding);
	Array states;
	Array planes = materials_benchmark::view_box_planes();

	LightScene() {
		for (int i = 0; i < ENTRY_COUNT; i++) {
			Dictionary entry;
			entry[String("character")] = i % 3 == 0;
			entry[String("visible")] = i % 3 == 1;
			entry[String("seen")] = true;
			entry[String("position")] = Vector3(float(i % 100) * 3.0f - 150.0f, 0, float(i / 100) - 50.0f);
			entry[String("scale")] = 4.0;
			entry[String("angle")] = 0.5;
			entry[String("unique")] = false;
			states.append(entry);
		}
		if (prepare(0.0) != ENTRY_COUNT) {
			std::abort();
		}
	}

	int64_t prepare(double p_flicker) { return binding->prepare_projection_light_edges(states, planes, p_flicker, 0.5, 0); }
};

void BM_PrepareProjectionLightEdges(benchmark::State &p_state) {
	LightScene scene;
	double flicker = 0.0;
	for (auto _ : p_state) {
		flicker += 0.1;
		benchmark::DoNotOptimize(scene.prepare(flicker));
	}
	materials_benchmark::report_engine_calls(p_state, ENTRY_COUNT, "entry", [&] { return scene.prepare(flicker); });
	p_state.counters["time_per_entry"] = benchmark::Counter(ENTRY_COUNT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrepareProjectionLightEdges)->Unit(benchmark::kMillisecond);

} // namespace
