// Buffer passes of the binding against a memcpy of the same bytes in the same run: the morph
// blend over 1,048,576 vertices with 1, 4 and 16 targets, the morph buffer encoding over as many
// vertices, and the alpha composition of a 4096 × 4096 image. Each reports bytes per second.

#include "material_binding.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/packed_vector3_array.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace godot;

namespace {

constexpr int64_t VERTICES = 1048576;
constexpr int64_t VERTEX_BYTES = 3 * sizeof(float);
constexpr int64_t IMAGE_PIXELS = 4096 * 4096;

PackedVector3Array vertex_offsets(int64_t p_count, float p_seed) {
	PackedVector3Array vertices;
	vertices.resize(p_count);
	Vector3 *write = vertices.ptrw();
	for (int64_t j = 0; j < p_count; j++) {
		const float value = p_seed + float(j % 1000) * 0.001f;
		write[j] = Vector3(value, -value, value * 0.5f);
	}
	return vertices;
}

// The bytes a blend reads and writes: every target's two arrays and the two results.
int64_t blend_bytes(int64_t p_targets) {
	return VERTICES * VERTEX_BYTES * (2 * p_targets + 2);
}

// A memcpy of p_bytes between two buffers made once.
void copy_bytes(benchmark::State &p_state, int64_t p_bytes) {
	std::vector<char> source(size_t(p_bytes), 1);
	std::vector<char> target(size_t(p_bytes), 0);
	for (auto _ : p_state) {
		std::memcpy(target.data(), source.data(), source.size());
		benchmark::ClobberMemory();
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * p_bytes);
}

void BM_DeformMorph(benchmark::State &p_state) {
	const int64_t targets = p_state.range(0);
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Dictionary weights;
	Array frames;
	Array normals;
	for (int64_t i = 0; i < targets; i++) {
		weights[i] = 1.0 / double(i + 2);
		frames.append(vertex_offsets(VERTICES, float(i)));
		normals.append(vertex_offsets(VERTICES, float(i) + 0.5f));
	}
	Dictionary input;
	input[String("count")] = VERTICES;
	input[String("weights")] = weights;
	input[String("frames")] = frames;
	input[String("normals")] = normals;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(binding->deform_morph(input));
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * blend_bytes(targets));
}
BENCHMARK(BM_DeformMorph)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_DeformMorphMemcpy(benchmark::State &p_state) {
	copy_bytes(p_state, blend_bytes(p_state.range(0)));
}
BENCHMARK(BM_DeformMorphMemcpy)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Positions and normals read, one word written per vertex.
constexpr int64_t ENCODE_BYTES = VERTICES * (2 * VERTEX_BYTES + 8);

void BM_EncodeMorphBuffer(benchmark::State &p_state) {
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	const PackedVector3Array positions = vertex_offsets(VERTICES, 1.0f);
	const PackedVector3Array normals = vertex_offsets(VERTICES, 0.25f);
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(binding->encode_morph_buffer(positions, normals));
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * ENCODE_BYTES);
}
BENCHMARK(BM_EncodeMorphBuffer)->Unit(benchmark::kMillisecond);

void BM_EncodeMorphBufferMemcpy(benchmark::State &p_state) {
	copy_bytes(p_state, ENCODE_BYTES);
}
BENCHMARK(BM_EncodeMorphBufferMemcpy)->Unit(benchmark::kMillisecond);

// The image's bytes: what the composition copies and returns.
constexpr int64_t IMAGE_BYTES = 4 * IMAGE_PIXELS;

void BM_ComposeRgba8Alpha(benchmark::State &p_state) {
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	PackedByteArray image;
	image.resize(IMAGE_BYTES);
	PackedByteArray mask;
	mask.resize(3 * IMAGE_PIXELS);
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(binding->compose_rgba8_alpha(image, mask, IMAGE_PIXELS, 3, 1));
	}
	p_state.SetBytesProcessed(int64_t(p_state.iterations()) * IMAGE_BYTES);
}
BENCHMARK(BM_ComposeRgba8Alpha)->Unit(benchmark::kMillisecond);

void BM_ComposeRgba8AlphaMemcpy(benchmark::State &p_state) {
	copy_bytes(p_state, IMAGE_BYTES);
}
BENCHMARK(BM_ComposeRgba8AlphaMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
