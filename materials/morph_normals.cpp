/*
 * Turns a morphed mesh's positions and normals into a script Dictionary of packed words and a box.
 * encode_morph_buffer checks the arrays once, up front, and the packing loop and bounds_of rely on
 * those checks. Each normal then yields a derived tangent, both become octahedral pairs, and each
 * pair is quantized into one half of the word.
 */
#include "morph_normals.hpp"

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int64_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/vector2.hpp>

#include <algorithm>
#include <cmath>

using namespace godot;

namespace ostrel {

namespace {

constexpr float QUANTIZATION_SCALE = 65535.0f;
constexpr uint32_t QUANTIZED_MAX = 65535;
// A tangent half of (0, 65535) is stored as all ones.
constexpr uint32_t TANGENT_HALF_REPLACED = 0xFFFF0000u;
constexpr uint32_t TANGENT_HALF_REPLACEMENT = 0xFFFFFFFFu;
// The smallest extent of the bounds on each axis.
constexpr float SMALLEST_EXTENT = 1e-5f;

// A coordinate in 0..1 as 16 bits: scaled, truncated toward zero and clamped; 0 when not finite.
uint32_t quantize(float p_coordinate) {
	const float scaled = p_coordinate * QUANTIZATION_SCALE;
	// Must precede the cast, since converting NaN or a negative out-of-range float to an unsigned
	// integer is undefined. Infinity also gives 0, not the maximum.
	if (!std::isfinite(scaled) || scaled <= 0.0f) {
		return 0;
	}
	// The clamp keeps x from spilling into y's bits in quantize_pair. Truncation takes 0.5 to
	// 32767.
	return scaled >= float(QUANTIZED_MAX) ? QUANTIZED_MAX : uint32_t(scaled);
}

uint32_t quantize_pair(const Vector2 &p_pair) {
	// x fills the low 16 bits and y the high: (1.0, 0.5) gives 0x7FFFFFFF.
	return quantize(p_pair.x) | (quantize(p_pair.y) << 16);
}

// The zero vector when not finite or of squared length 0, else the vector divided by its length.
Vector3 normalized_or_zero(const Vector3 &p_vector) {
	if (!p_vector.is_finite()) {
		return Vector3();
	}
	const float length_squared = (p_vector.y * p_vector.y + p_vector.x * p_vector.x) + p_vector.z * p_vector.z;
	// Also catches tiny vectors whose squares underflow to 0.
	if (length_squared == 0.0f) {
		return Vector3();
	}
	const float length = std::sqrt(length_squared);
	return Vector3(p_vector.x / length, p_vector.y / length, p_vector.z / length);
}

// The cross product of (n.z, -n.x, n.y) with the normalized normal, normalized.
Vector3 derived_tangent(const Vector3 &p_normal) {
	const Vector3 &n = p_normal;
	const Vector3 a = normalized_or_zero(n);
	// For n = (0, 0, 1) this is (0, -1, 0). For n along (1, 1, -1) the two factors are parallel
	// and the tangent is the zero vector.
	const Vector3 t((-n.x) * a.z - n.y * a.y, n.y * a.x - n.z * a.z, n.z * a.y - (-n.x) * a.x);
	return normalized_or_zero(t);
}

bool are_finite(const PackedVector3Array &p_positions, const PackedVector3Array &p_normals) {
	const Vector3 *positions = p_positions.ptr();
	const Vector3 *normals = p_normals.ptr();
	for (int64_t i = 0; i < p_positions.size(); i++) {
		if (!positions[i].is_finite() || !normals[i].is_finite()) {
			return false;
		}
	}
	return true;
}

// Needs at least one position, as it starts from element 0.
AABB bounds_of(const PackedVector3Array &p_positions) {
	const Vector3 *positions = p_positions.ptr();
	Vector3 low = positions[0];
	Vector3 high = positions[0];
	for (int64_t i = 1; i < p_positions.size(); i++) {
		for (int axis = 0; axis < 3; axis++) {
			low[axis] = std::min(low[axis], positions[i][axis]);
			high[axis] = std::max(high[axis], positions[i][axis]);
		}
	}
	Vector3 extent;
	for (int axis = 0; axis < 3; axis++) {
		// A flat mesh, say with every y at 2, still gets a y extent of 1e-5.
		extent[axis] = std::max(high[axis] - low[axis], SMALLEST_EXTENT);
	}
	return AABB(low, extent);
}

} // namespace

uint64_t pack_morph_normal(const Vector3 &p_normal) {
	const uint32_t normal_half = quantize_pair(p_normal.octahedron_encode());
	uint32_t tangent_half = quantize_pair(derived_tangent(p_normal).octahedron_tangent_encode(1.0f));
	if (tangent_half == TANGENT_HALF_REPLACED) {
		tangent_half = TANGENT_HALF_REPLACEMENT;
	}
	// Widened before the shift, because shifting a 32-bit value by 32 is undefined.
	return (uint64_t(tangent_half) << 32) | normal_half;
}

Variant encode_morph_buffer(const PackedVector3Array &p_positions, const PackedVector3Array &p_normals) {
	const int64_t count = p_positions.size();
	// The size comparison must come before are_finite, which indexes the normals by the positions'
	// count.
	if (count == 0 || p_normals.size() != count || count > MORPH_VERTEX_LIMIT || !are_finite(p_positions, p_normals)) {
		return Variant();
	}

	PackedInt64Array words;
	words.resize(count);
	int64_t *word = words.ptrw();
	const Vector3 *normals = p_normals.ptr();
	for (int64_t i = 0; i < count; i++) {
		// The cast keeps all 64 bits, so a word with its top bit set reads as negative in a
		// script.
		word[i] = int64_t(pack_morph_normal(normals[i]));
	}
	Dictionary buffer;
	buffer[String("normals")] = words;
	buffer[String("bounds")] = bounds_of(p_positions);
	return buffer;
}

} // namespace ostrel
