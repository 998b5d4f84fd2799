#pragma once

// What the projection pass benchmarks share: the view they cull against (the six faces of the
// cube |x|, |y|, |z| at most 100, normals outward, as a script's plane list), and the count of
// engine calls one run of a pass makes per element.

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/plane.hpp>
#include <godot_cpp/variant/vector3.hpp>
#include <stand_in/engine_calls.hpp>

#include <benchmark/benchmark.h>

#include <string>

namespace materials_benchmark {

inline godot::Array view_box_planes() {
	godot::Array planes;
	for (int axis = 0; axis < 3; axis++) {
		for (float sign : { 1.0f, -1.0f }) {
			godot::Vector3 normal;
			normal[axis] = sign;
			planes.append(godot::Plane(normal, 100));
		}
	}
	return planes;
}

// Runs p_pass once more and reports its engine calls per element ("engine_calls_per_<unit>"),
// and among them the calls of engine-class methods and casts ("class_calls_per_<unit>").
template <class Pass>
void report_engine_calls(benchmark::State &p_state, int p_elements, const char *p_unit, Pass &&p_pass) {
	const godot::stand_in::EngineCallMeter meter;
	benchmark::DoNotOptimize(p_pass());
	const godot::stand_in::EngineCalls calls = meter.elapsed();
	p_state.counters[std::string("engine_calls_per_") + p_unit] = double(calls.total()) / p_elements;
	p_state.counters[std::string("class_calls_per_") + p_unit] = double(calls.class_method + calls.cast) / p_elements;
}

} // namespace materials_benchmark
