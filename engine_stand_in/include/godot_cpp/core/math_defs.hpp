#pragma once

// Scalar type and constants of the math layer. This stand-in is a single-precision build:
// real_t is float.

#include <limits>

namespace godot {

namespace Math {
inline constexpr double SQRT2 = 1.4142135623730950488016887242;
inline constexpr double SQRT3 = 1.7320508075688772935274463415059;
inline constexpr double SQRT12 = 0.7071067811865475244008443621048490;
inline constexpr double SQRT13 = 0.57735026918962576450914878050196;
inline constexpr double LN2 = 0.6931471805599453094172321215;
inline constexpr double TAU = 6.2831853071795864769252867666;
inline constexpr double PI = 3.1415926535897932384626433833;
inline constexpr double E = 2.7182818284590452353602874714;
inline constexpr double INF = std::numeric_limits<double>::infinity();
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace Math

inline constexpr double CMP_EPSILON = 0.00001;
inline constexpr double CMP_EPSILON2 = CMP_EPSILON * CMP_EPSILON;
inline constexpr double CMP_NORMALIZE_TOLERANCE = 0.000001;
inline constexpr double CMP_POINT_IN_PLANE_EPSILON = 0.00001;
inline constexpr double UNIT_EPSILON = 0.001;

// MATH_CHECKS is never defined here: the stand-in behaves like a release build of the engine and
// of godot-cpp, whose math types check nothing and print nothing (for example, AABB operations on
// boxes of negative size stay silent).

typedef float real_t;

} // namespace godot
