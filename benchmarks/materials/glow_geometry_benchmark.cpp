// Glow geometry for 10,000 sprites, a tenth of them outside the view: the time per sprite.

#include "material_binding.hpp"
#include "pass_benchmark.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <stand_in/scene.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace godot;
using ostrel::OstrelMaterialBinding;

namespace {

// Divides both the engine calls and the time, so it must equal the number of items the constructor
// appends.
constexpr int SPRITE_COUNT = 10000;

struct GlowScene {
	stand_in::TestSceneTree scene;
	Ref<OstrelMaterialBinding> binding = memnew(OstrelMaterialBinding);
	Array items;
	Dictionary definition;
	// An AABB takes a corner and a size, so this one spans -100 to 100 on each axis.
	const AABB frustum = AABB(Vector3(-100, -100, -100), Vector3(200, 200, 200));
	const Basis camera = Basis(Vector3(0, 1, 0), 0.75f);

	GlowScene() {
		definition[String("SIZE")] = 0.5;
		definition[String("FRAMES")] = 4;
		definition[String("FADE_SPEED")] = 1;
		for (int i = 0; i < SPRITE_COUNT; i++) {
			Node3D *node = memnew(Node3D);
			scene.root()->add_child(node);
			// The item refers to its node through a weak reference, so the items do not keep the
			// nodes alive. The scene has to outlive them, which it does as a member of the same
			// struct.
			Ref<WeakRef> weak = memnew(WeakRef);
			weak->set_obj(node);
			Dictionary item;
			item[String("binding")] = weak;
			// x and z stay within -50 to 49, inside the box, so height alone decides. Sprite 20
			// sits at y = 500 and is outside, sprite 21 at y = 0 is inside.
			item[String("position")] = Vector3(float(i % 100) - 50.0f, i % 10 == 0 ? 500.0f : 0.0f, float(i / 100) - 50.0f);
			item[String("scale")] = 1.5;
			item[String("rotation")] = double(i % 360);
			item[String("frame")] = i % 16;
			item[String("opacity")] = 200;
			items.append(item);
		}
	}

	Variant build() { return binding->build_glow_geometry(items, definition, frustum, camera, true); }
};

void BM_BuildGlowGeometry(benchmark::State &p_state) {
	GlowScene scene;
	// One untimed build first: any result other than an array ends the program, so that a refused
	// input is not timed as a fast pass.
	if (scene.build().get_type() != Variant::ARRAY) {
		std::abort();
	}
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(scene.build());
	}
	materials_benchmark::report_engine_calls(p_state, SPRITE_COUNT, "sprite", [&] { return scene.build(); });
	// The rate is sprites times iterations over the elapsed time, and the inversion turns it into
	// seconds per sprite: a 20 ms build gives 2 microseconds.
	p_state.counters["time_per_sprite"] = benchmark::Counter(SPRITE_COUNT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildGlowGeometry)->Unit(benchmark::kMillisecond);

} // namespace
