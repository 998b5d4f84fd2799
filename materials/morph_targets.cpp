#include "morph_targets.hpp"

#include "morph_normals.hpp"

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/packed_vector3_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <emmintrin.h>

using namespace godot;

namespace ostrel {

namespace {

static_assert(sizeof(Vector3) == 3 * sizeof(float), "a vertex array is a plain float array");

// A target that carries weight: its index, its weight as read and its two offset arrays.
struct WeightedTarget {
	int64_t index = 0;
	double weight = 0.0;
	PackedVector3Array frame;
	PackedVector3Array normal;
};

bool is_weight(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::FLOAT;
}

// Whether a well-formed key and weight name a target that carries weight and has a frame.
bool carries_weight(int64_t p_index, double p_weight, const Array &p_frames) {
	return !Math::is_zero_approx(p_weight) && p_index >= 0 && p_index < p_frames.size();
}

// The kept target's arrays, when both are vertex arrays of at least p_min_size elements.
bool read_target_arrays(const Array &p_frames, const Array &p_normals, int64_t p_index, int64_t p_min_size, WeightedTarget &r_target) {
	if (p_index >= p_normals.size()) {
		return false;
	}
	const Variant &frame = p_frames[p_index];
	const Variant &normal = p_normals[p_index];
	if (frame.get_type() != Variant::PACKED_VECTOR3_ARRAY || normal.get_type() != Variant::PACKED_VECTOR3_ARRAY) {
		return false;
	}
	r_target.frame = frame;
	r_target.normal = normal;
	return r_target.frame.size() >= p_min_size && r_target.normal.size() >= p_min_size;
}

// The targets of p_weights that carry weight, in key order; false when any is malformed.
// p_finite refuses weights that are not finite; p_min_size is the least length of a kept target's
// arrays.
bool collect_targets(const Dictionary &p_weights, const Array &p_frames, const Array &p_normals, bool p_finite, int64_t p_min_size, std::vector<WeightedTarget> &r_targets) {
	const Array keys = p_weights.keys();
	for (int64_t i = 0; i < keys.size(); i++) {
		const Variant &key = keys[i];
		const Variant weight = p_weights[key];
		if (key.get_type() != Variant::INT || !is_weight(weight)) {
			return false;
		}
		WeightedTarget target;
		target.index = key;
		target.weight = weight;
		if (p_finite && !Math::is_finite(target.weight)) {
			return false;
		}
		if (!carries_weight(target.index, target.weight, p_frames)) {
			continue;
		}
		if (!read_target_arrays(p_frames, p_normals, target.index, p_min_size, target)) {
			return false;
		}
		r_targets.push_back(std::move(target));
	}
	return true;
}

// r_sum[i] = p_weight × p_offsets[i] + r_sum[i] over p_count floats, four vertices (twelve
// floats, three SSE registers) at a time, then one float at a time; the arithmetic of every
// element is the same single-precision product and sum either way.
void accumulate(float *r_sum, const float *p_offsets, float p_weight, int64_t p_count) {
	constexpr int64_t BLOCK = 4 * 3;
	int64_t i = 0;
	const __m128 weight = _mm_set1_ps(p_weight);
	for (; i + BLOCK <= p_count; i += BLOCK) {
		for (int64_t k = i; k < i + BLOCK; k += 4) {
			const __m128 product = _mm_mul_ps(weight, _mm_loadu_ps(p_offsets + k));
			_mm_storeu_ps(r_sum + k, _mm_add_ps(product, _mm_loadu_ps(r_sum + k)));
		}
	}
	for (; i < p_count; i++) {
		r_sum[i] = p_weight * p_offsets[i] + r_sum[i];
	}
}

float *floats_of(PackedVector3Array &p_vertices) {
	return reinterpret_cast<float *>(p_vertices.ptrw());
}

const float *floats_of(const PackedVector3Array &p_vertices) {
	return reinterpret_cast<const float *>(p_vertices.ptr());
}

// The sums of every target over p_vertex_count vertices. The vertices go in blocks small enough
// for both sums to stay in the cache while every target is added to them; each element still
// takes the targets in order.
void blend_targets(const std::vector<WeightedTarget> &p_targets, int64_t p_vertex_count, float *r_positions, float *r_normals) {
	constexpr int64_t BLOCK_VERTICES = 1024;
	std::vector<float> weights;
	std::vector<const float *> frames;
	std::vector<const float *> normals;
	for (const WeightedTarget &target : p_targets) {
		weights.push_back(float(target.weight));
		frames.push_back(floats_of(target.frame));
		normals.push_back(floats_of(target.normal));
	}
	for (int64_t first = 0; first < p_vertex_count; first += BLOCK_VERTICES) {
		const int64_t offset = 3 * first;
		const int64_t count = 3 * std::min(BLOCK_VERTICES, p_vertex_count - first);
		for (size_t t = 0; t < weights.size(); t++) {
			accumulate(r_positions + offset, frames[t] + offset, weights[t], count);
			accumulate(r_normals + offset, normals[t] + offset, weights[t], count);
		}
	}
}

} // namespace

Variant snapshot_morph(const Dictionary &p_weights, const Array &p_frames, const Array &p_normals) {
	std::vector<WeightedTarget> targets;
	if (!collect_targets(p_weights, p_frames, p_normals, false, 0, targets)) {
		return Variant();
	}
	Dictionary weights;
	Array frames;
	Array normals;
	for (size_t d = 0; d < targets.size(); d++) {
		weights[int64_t(d)] = targets[d].weight;
		frames.append(targets[d].frame.duplicate());
		normals.append(targets[d].normal.duplicate());
	}
	Dictionary snapshot;
	snapshot[String("weights")] = weights;
	snapshot[String("frames")] = frames;
	snapshot[String("normals")] = normals;
	return snapshot;
}

Variant deform_morph(const Dictionary &p_input) {
	const Variant count = p_input.get(String("count"), Variant());
	const Variant weights = p_input.get(String("weights"), Variant());
	const Variant frames = p_input.get(String("frames"), Variant());
	const Variant normals = p_input.get(String("normals"), Variant());
	if (count.get_type() != Variant::INT || weights.get_type() != Variant::DICTIONARY || frames.get_type() != Variant::ARRAY || normals.get_type() != Variant::ARRAY) {
		return Variant();
	}
	const int64_t vertex_count = count;
	if (vertex_count < 0 || vertex_count > MORPH_VERTEX_LIMIT) {
		return Variant();
	}
	std::vector<WeightedTarget> targets;
	if (!collect_targets(weights, frames, normals, true, vertex_count, targets)) {
		return Variant();
	}

	PackedVector3Array positions;
	PackedVector3Array blended_normals;
	positions.resize(vertex_count);
	blended_normals.resize(vertex_count);
	blend_targets(targets, vertex_count, floats_of(positions), floats_of(blended_normals));
	Dictionary blend;
	blend[String("positions")] = positions;
	blend[String("normals")] = blended_normals;
	return blend;
}

} // namespace ostrel
