#pragma once

// Basic definitions used everywhere: inlining and export attributes, branch hints, real_t (from
// math_defs.hpp, as older godot-cpp defined it here) and the small generic helpers MIN, MAX,
// CLAMP, SIGN and SWAP, with godot-cpp's names and semantics.

#include <godot_cpp/core/math_defs.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if !defined(GDE_EXPORT)
#if defined(_WIN32)
#define GDE_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define GDE_EXPORT __attribute__((visibility("default")))
#else
#define GDE_EXPORT
#endif
#endif

#ifndef _STR
#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)
#endif

#ifndef _ALWAYS_INLINE_
#if defined(__GNUC__)
#define _ALWAYS_INLINE_ __attribute__((always_inline)) inline
#elif defined(_MSC_VER)
#define _ALWAYS_INLINE_ __forceinline
#else
#define _ALWAYS_INLINE_ inline
#endif
#endif

#ifndef _FORCE_INLINE_
#define _FORCE_INLINE_ _ALWAYS_INLINE_
#endif

#ifndef _NO_INLINE_
#if defined(__GNUC__)
#define _NO_INLINE_ __attribute__((noinline))
#else
#define _NO_INLINE_
#endif
#endif

#ifndef likely
#if defined(__GNUC__)
#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#else
#define likely(x) x
#define unlikely(x) x
#endif
#endif

#ifdef _WIN32
#undef min
#undef max
#undef ERROR
#undef DELETE
#undef MessageBox
#undef Error
#undef OK
#undef CONNECT_DEFERRED
#undef MemoryBarrier
#endif

namespace godot {

// System headers may carry macros of these names; the templates below replace them.
#undef SIGN
#undef MIN
#undef MAX
#undef CLAMP

// +1, -1 or 0 (a NaN compares neither way and gives 0).
template <typename T>
constexpr const T SIGN(const T p_value) {
	return p_value > 0 ? +1.0f : (p_value < 0 ? -1.0f : 0.0f);
}

// Equal values (and a NaN on either side) select the right operand.
template <typename T, typename T2>
constexpr auto MIN(const T p_left, const T2 p_right) {
	return p_left < p_right ? p_left : p_right;
}

// Equal values (and a NaN on either side) select the right operand.
template <typename T, typename T2>
constexpr auto MAX(const T p_left, const T2 p_right) {
	return p_left > p_right ? p_left : p_right;
}

template <typename T, typename T2, typename T3>
constexpr auto CLAMP(const T p_value, const T2 p_min, const T3 p_max) {
	return p_value < p_min ? p_min : (p_value > p_max ? p_max : p_value);
}

#ifndef SWAP
#define SWAP(m_x, m_y) std::swap((m_x), (m_y))
#endif

template <typename T, size_t SIZE>
constexpr size_t std_size(const T (&)[SIZE]) {
	return SIZE;
}

} // namespace godot
