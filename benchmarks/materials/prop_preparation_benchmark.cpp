// Prop preparation over 10,000 props: most on screen, most off screen, most invisible. A tenth of
// the props carry a light. Reports the time per prop.

#include "material_binding.hpp"
#include "pass_benchmark.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <stand_in/scene.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace godot;
using ostrel::OstrelMaterialBinding;

namespace {

constexpr int PROP_COUNT = 10000;

// Selects what nine props in ten do. The remaining tenth does something else, so that a pass does
// not see one uniform case.
enum class Mostly {
	ONSCREEN,
	OFFSCREEN,
	INVISIBLE,
};

// Owns the nodes, the records that point to them weakly, and the lists handed to the pass. Only
// the placement and the visibility of the nodes depend on the chosen mix.
struct PropScene {
	stand_in::TestSceneTree scene;
	Ref<OstrelMaterialBinding> binding = memnew(OstrelMaterialBinding);
	Array records;
	Dictionary pools;
	Array planes = materials_benchmark::view_box_planes();
	Array draw_ids;

	explicit PropScene(Mostly p_mostly) {
		Dictionary light;
		light[String("path")] = String("res://torch.tscn");
		for (int i = 0; i < PROP_COUNT; i++) {
			const bool usual = i % 10 != 0; // every tenth prop goes the other way
			Node3D *node = memnew(Node3D);
			scene.root()->add_child(node);
			const float x = float(i % 100) - 50.0f;
			// Equality of two flags flips the tenth prop. With ONSCREEN, prop 1 gives false ==
			// true and stays in view, while prop 10 gives false == false and is moved out. With
			// OFFSCREEN both results turn around. INVISIBLE places props as ONSCREEN does.
			const bool offscreen = (p_mostly == Mostly::OFFSCREEN) == usual;
			// Adding 1000 puts x between 950 and 1049, far beyond the box face at 100, so the
			// bounds of three units or less cannot reach back into view.
			node->set_transform(Transform3D(Basis(), Vector3(offscreen ? x + 1000.0f : x, 0, float(i / 100) - 50.0f)));
			// With INVISIBLE the usual props are hidden inside the view, and the tenth ones are
			// visible but lie outside it. The other two mixes show every node.
			node->set_visible(p_mostly != Mostly::INVISIBLE || !usual);
			node->set_meta("mirn_prop_onscreen", false);
			node->set_meta("mirn_actor_lighting", false);
			node->set_meta("mirn_local_diffuse", Color(1, 1, 1, 1));
			node->set_meta("mirn_bounds", AABB(Vector3(-1, 0, -1), Vector3(2, 3, 2)));

			Ref<WeakRef> weak = memnew(WeakRef);
			weak->set_obj(node);
			Dictionary description;
			// Remainder 5 never meets the tenth props at remainder 0, so the lights sit on props
			// that follow the usual case of the mix.
			description[String("light")] = i % 10 == 5 ? light : Dictionary();
			description[String("shadow")] = false;
			Dictionary record;
			record[String("node")] = weak;
			record[String("local")] = Color(0.5f, 0.5f, 0.5f, 1.0f);
			record[String("description")] = description;
			records.append(record);
		}
		// An untimed first pass checks that each record is counted, whether in view or not, and
		// takes the one-time changes out of the timing.
		if (prepare() != PROP_COUNT) {
			std::abort();
		}
	}

	int64_t prepare() {
		// The list is a member that outlives the call, so it is emptied to let each pass start
		// from the same state.
		draw_ids.clear();
		return binding->prepare_projection_props_ordered(records, pools, planes, Array(), false, true, Vector3(), 30.0, 0, draw_ids);
	}
};

void BM_PrepareProjectionProps(benchmark::State &p_state, Mostly p_mostly) {
	PropScene scene(p_mostly);
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(scene.prepare());
	}
	materials_benchmark::report_engine_calls(p_state, PROP_COUNT, "prop", [&] { return scene.prepare(); });
	p_state.counters["time_per_prop"] = benchmark::Counter(PROP_COUNT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_PrepareProjectionProps, mostly_onscreen, Mostly::ONSCREEN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareProjectionProps, mostly_offscreen, Mostly::OFFSCREEN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareProjectionProps, mostly_invisible, Mostly::INVISIBLE)->Unit(benchmark::kMillisecond);

} // namespace
