// One fog step on a 512 × 512 grid with 1 % and 100 % of the cells active, with and without a
// rebuild from the explored mask. Reports the time per grid cell.

#include "material_binding.hpp"

#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <benchmark/benchmark.h>

using namespace godot;

namespace {

constexpr int32_t SIDE = 512;
constexpr int64_t CELLS = int64_t(SIDE) * SIDE;

// Every cell at full fog moving towards clear, p_percent of them active; the explored mask has
// one explored cell in every block of cells a rebuild turns active, so that it activates as many.
struct FogScene {
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Dictionary packet;
	PackedByteArray mask;

	explicit FogScene(int64_t p_percent) {
		PackedFloat32Array alpha;
		PackedFloat32Array quantized;
		PackedFloat32Array targets;
		PackedByteArray bytes;
		alpha.resize(CELLS);
		quantized.resize(CELLS);
		targets.resize(CELLS);
		bytes.resize(CELLS);
		Dictionary active;
		const int64_t stride = 100 / p_percent;
		for (int64_t cell = 0; cell < CELLS; cell++) {
			alpha.set(cell, 255.0f);
			quantized.set(cell, 1.0f);
			bytes.set(cell, 255);
			if (cell % stride == 0) {
				active[cell] = true;
			}
		}
		packet[String("alpha")] = alpha;
		packet[String("quantized")] = quantized;
		packet[String("bytes")] = bytes;
		packet[String("targets")] = targets;
		packet[String("indices")] = PackedInt32Array();
		packet[String("active")] = active;
		// A lone explored cell reaches nine grid cells.
		mask.resize(CELLS);
		for (int64_t cell = 0; cell < CELLS; cell++) {
			mask.set(cell, p_percent == 100 || cell % (9 * stride) == 0 ? 1 : 0);
		}
	}

	Dictionary step(bool p_rebuild) {
		return binding->advance_fog(packet, mask, Vector2i(SIDE, SIDE), Vector2i(SIDE, SIDE), p_rebuild, 0.5);
	}
};

void BM_AdvanceFog(benchmark::State &p_state) {
	FogScene scene(p_state.range(0));
	const bool rebuild = p_state.range(1) != 0;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(scene.step(rebuild));
	}
	p_state.counters["active"] = double(Dictionary(scene.packet[String("active")]).size());
	p_state.counters["time_per_cell"] = benchmark::Counter(double(CELLS), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceFog)->ArgsProduct({ { 1, 100 }, { 0, 1 } })->ArgNames({ "percent_active", "rebuild" })->Unit(benchmark::kMillisecond);

} // namespace
