// Particle birth with every quantity drawn: the time per particle.

#include "material_binding.hpp"
#include "pass_benchmark.hpp"

#include <godot_cpp/classes/random_number_generator.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/basis.hpp>

#include <benchmark/benchmark.h>

using namespace godot;
using ostrel::OstrelMaterialBinding;

namespace {

// Gives each quantity a minimum and a different maximum, so that no range collapses to a single
// value. The vector ranges are written out, the scalar ones share one pair of limits.
Dictionary drawn_definition() {
	Dictionary definition;
	definition[String("MIN_STARTING_OFFSET")] = Vector3(-1, 0, -1);
	definition[String("MAX_STARTING_OFFSET")] = Vector3(1, 0.5f, 1);
	definition[String("MIN_STARTING_VELOCITY")] = Vector3(-0.5f, 2, -0.5f);
	definition[String("MAX_STARTING_VELOCITY")] = Vector3(0.5f, 4, 0.5f);
	definition[String("GRAVITY")] = Vector3(0, -9.8f, 0);
	const char *const ranges[][2] = { { "MIN_STARTING_OPACITY", "MAX_STARTING_OPACITY" }, { "MIN_ANIMATION_LIFETIME", "MAX_ANIMATION_LIFETIME" },
		{ "MIN_STARTING_FRAME", "MAX_STARTING_FRAME" }, { "MIN_ROTATION_SPEED", "MAX_ROTATION_SPEED" }, { "MIN_STARTING_ZORIENTATION", "MAX_STARTING_ZORIENTATION" },
		{ "MIN_LIFETIME", "MAX_LIFETIME" }, { "MIN_STARTING_SCALE", "MAX_STARTING_SCALE" } };
	for (const auto &range : ranges) {
		// The lower limit is stored as an integer and the upper as a floating-point number, so the
		// two ends of a range reach the pass as different Variant types.
		definition[String(range[0])] = 1;
		definition[String(range[1])] = 8.5;
	}
	return definition;
}

void BM_PrepareParticleBirth(benchmark::State &p_state) {
	const Ref<OstrelMaterialBinding> binding = memnew(OstrelMaterialBinding);
	const Ref<RandomNumberGenerator> random = memnew(RandomNumberGenerator);
	// A fixed seed gives each call of this function the same sequence of draws. The generator is
	// not reset between iterations, so successive particles still get different values.
	random->set_seed(1);
	const Dictionary definition = drawn_definition();
	const Transform3D transform(Basis(Vector3(0, 1, 0), 0.5f), Vector3(10, 0, 5));
	for (auto _ : p_state) {
		// Definition, generator and transform are built before the loop, which leaves the birth
		// itself as the timed work.
		benchmark::DoNotOptimize(binding->prepare_particle_birth(definition, random.ptr(), transform, 1.5, Vector3(0.1f, 0, 0), true));
	}
	materials_benchmark::report_engine_calls(p_state, 1, "particle", [&] { return binding->prepare_particle_birth(definition, random.ptr(), transform, 1.5, Vector3(0.1f, 0, 0), true); });
	// One particle is made per iteration, so the count is 1 and the inverted rate is simply the
	// time of an iteration.
	p_state.counters["time_per_particle"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrepareParticleBirth);

} // namespace
