// Item preparation over 10,000 items, each with a scripted item object whose description lists
// three children: the description path, and the owned form's cached definition. Every item is on
// screen in the pass before, so the torch colour is written. Reports the time per item.

#include "material_binding.hpp"
#include "pass_benchmark.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <stand_in/scene.hpp>
#include <stand_in/script_stub.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace godot;
using ostrel::OstrelMaterialBinding;

namespace {

constexpr int ITEM_COUNT = 10000;

// Builds one child of the raw description: a key and an empty value list, so a child can be told
// from the next by its key alone.
Dictionary child(const char *p_key) {
	Dictionary child;
	child[String("key")] = String(p_key);
	child[String("values")] = Array();
	return child;
}

// Holds the input of both variants. The entries differ between them in one key only, the cached
// definition, and prepare() picks the matching call, so the two timings can be compared directly.
struct ItemScene {
	stand_in::TestSceneTree scene;
	Ref<OstrelMaterialBinding> binding = memnew(OstrelMaterialBinding);
	Ref<stand_in::ScriptStub> script = memnew(stand_in::ScriptStub);
	Array entries;
	Array planes = materials_benchmark::view_box_planes();
	bool owned = false;

	// The flag is set before the body runs because the prepare() call at the end of the
	// constructor already reads it.
	explicit ItemScene(bool p_owned) :
			owned(p_owned) {
		// The property is declared on the script before any item receives a value for it. The same
		// script is later passed to the prepare calls.
		script->add_property("description");
		Array children;
		children.append(child("MODEL"));
		children.append(child("COLLISION_MASK_RADIUS"));
		children.append(child("WEIGHT"));
		Dictionary raw;
		raw[String("children")] = children;
		Dictionary description;
		description[String("raw")] = raw;
		description[String("category")] = String("MISC");
		// The cached form repeats the category of the description above. A Dictionary is a shared
		// handle, so all entries refer to one definition and one description instead of holding
		// 10,000 copies.
		Dictionary definition;
		definition[String("category")] = String("MISC");
		definition[String("light")] = Dictionary();
		definition[String("shadow")] = false;
		for (int i = 0; i < ITEM_COUNT; i++) {
			Node3D *model = memnew(Node3D);
			scene.root()->add_child(model);
			model->set_meta("mirn_actor_lighting", false);
			model->set_meta("mirn_render_band", 0);
			model->set_meta("mirn_local_diffuse", Color(1, 1, 1, 1));
			// The item is reference counted and survives the loop through the entry that stores
			// it. The model is a plain node and belongs to the scene tree instead.
			const Ref<RefCounted> item = memnew(RefCounted);
			item->set_script(Ref<stand_in::ScriptStub>(script));
			item->set("description", description);
			Dictionary entry;
			entry[String("model")] = model;
			entry[String("item")] = item;
			// The grid runs from -50 to 49 on x and z, and the bounds add at most half a unit
			// sideways and one upwards, so each item lies well inside the view box of 100.
			entry[String("position")] = Vector3(float(i % 100) - 50.0f, 0, float(i / 100) - 50.0f);
			entry[String("basis")] = Basis();
			entry[String("bounds")] = AABB(Vector3(-0.5f, 0, -0.5f), Vector3(1, 1, 1));
			if (p_owned) {
				entry[StringName("ostrel_projection_definition")] = definition;
			}
			entries.append(entry);
		}
		// The first pass runs outside the timing and leaves the items in the state the timed
		// passes start from. A count below ITEM_COUNT means entries were not accepted, and the
		// benchmark would measure the wrong work.
		if (prepare() != ITEM_COUNT) {
			std::abort();
		}
	}

	// Both calls take the same arguments, so that a difference in time comes from the path and not
	// from the input. The result is the count the constructor checks.
	int64_t prepare() {
		if (owned) {
			return binding->prepare_owned_projection_items(entries, planes, false, true, Vector3(), 30.0, 0, script);
		}
		return binding->prepare_projection_items(entries, planes, false, true, Vector3(), 30.0, 0, script);
	}
};

void BM_PrepareProjectionItems(benchmark::State &p_state, bool p_owned) {
	ItemScene scene(p_owned);
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(scene.prepare());
	}
	materials_benchmark::report_engine_calls(p_state, ITEM_COUNT, "item", [&] { return scene.prepare(); });
	// Inverting the rate gives seconds per item, for example 3 microseconds when a pass over the
	// 10,000 items takes 30 ms.
	p_state.counters["time_per_item"] = benchmark::Counter(ITEM_COUNT, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_PrepareProjectionItems, description, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareProjectionItems, cached_definition, true)->Unit(benchmark::kMillisecond);

} // namespace
