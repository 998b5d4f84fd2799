#pragma once

// A Float3 held in lanes 0 to 2 of an SSE register, for per-face tests run on many faces.
//
// Each operation is the float3.hpp operation lane by lane, in the same order (a dot product is
// (x term + y term) + z term, a length the correctly rounded square root of that sum), so lanes 0
// to 2 hold exactly the bits the Float3 operation gives. Lane 3 holds whatever came along with a
// load; no result is taken from it. SSE2 is the baseline of every target.

#include "float3.hpp"

#include <emmintrin.h>

namespace ostrel::kernel {

struct Float3Lanes {
	__m128 lanes;
};

inline Float3Lanes lanes_of(Float3 p_v) {
	return { _mm_setr_ps(p_v.x, p_v.y, p_v.z, 0.0f) };
}

// Four floats from p_v on: p_v must be followed by at least one more float in memory.
inline Float3Lanes load_lanes_followed(const Float3 &p_v) {
	return { _mm_loadu_ps(&p_v.x) };
}

inline Float3 float3_of(Float3Lanes p_v) {
	alignas(16) float values[4];
	_mm_store_ps(values, p_v.lanes);
	return { values[0], values[1], values[2] };
}

inline Float3Lanes operator+(Float3Lanes p_a, Float3Lanes p_b) {
	return { _mm_add_ps(p_a.lanes, p_b.lanes) };
}

inline Float3Lanes operator-(Float3Lanes p_a, Float3Lanes p_b) {
	return { _mm_sub_ps(p_a.lanes, p_b.lanes) };
}

inline Float3Lanes operator*(Float3Lanes p_v, float p_s) {
	return { _mm_mul_ps(p_v.lanes, _mm_set1_ps(p_s)) };
}

inline Float3Lanes operator/(Float3Lanes p_v, float p_s) {
	return { _mm_div_ps(p_v.lanes, _mm_set1_ps(p_s)) };
}

// The dot product in lane 0.
inline __m128 dot_lane(Float3Lanes p_a, Float3Lanes p_b) {
	const __m128 terms = _mm_mul_ps(p_a.lanes, p_b.lanes);
	const __m128 y_term = _mm_shuffle_ps(terms, terms, _MM_SHUFFLE(1, 1, 1, 1));
	const __m128 z_term = _mm_movehl_ps(terms, terms);
	return _mm_add_ss(_mm_add_ss(terms, y_term), z_term);
}

inline float dot(Float3Lanes p_a, Float3Lanes p_b) {
	return _mm_cvtss_f32(dot_lane(p_a, p_b));
}

inline Float3Lanes cross(Float3Lanes p_a, Float3Lanes p_b) {
	const __m128 a_yzx = _mm_shuffle_ps(p_a.lanes, p_a.lanes, _MM_SHUFFLE(3, 0, 2, 1));
	const __m128 a_zxy = _mm_shuffle_ps(p_a.lanes, p_a.lanes, _MM_SHUFFLE(3, 1, 0, 2));
	const __m128 b_yzx = _mm_shuffle_ps(p_b.lanes, p_b.lanes, _MM_SHUFFLE(3, 0, 2, 1));
	const __m128 b_zxy = _mm_shuffle_ps(p_b.lanes, p_b.lanes, _MM_SHUFFLE(3, 1, 0, 2));
	return { _mm_sub_ps(_mm_mul_ps(a_yzx, b_zxy), _mm_mul_ps(a_zxy, b_yzx)) };
}

// The correctly rounded square root of the sum of squares, as std::sqrt gives it.
inline float length(Float3Lanes p_v) {
	return _mm_cvtss_f32(_mm_sqrt_ss(dot_lane(p_v, p_v)));
}

} // namespace ostrel::kernel
