#pragma once

// A 4×4 matrix stored as four columns, as the engine keeps camera projections. The default is the
// identity. A Transform3D fills the upper 3×4 (its basis columns and origin) over a last row of
// (0, 0, 0, 1), and converting back keeps that upper part.

#include <godot_cpp/variant/vector4.hpp>

namespace godot {

struct Transform3D;

struct [[nodiscard]] Projection {
	Vector4 columns[4] = {
		Vector4(1, 0, 0, 0),
		Vector4(0, 1, 0, 0),
		Vector4(0, 0, 1, 0),
		Vector4(0, 0, 0, 1),
	};

	constexpr const Vector4 &operator[](int p_column) const { return columns[p_column]; }
	constexpr Vector4 &operator[](int p_column) { return columns[p_column]; }

	operator Transform3D() const;

	constexpr bool operator==(const Projection &p_other) const {
		for (int i = 0; i < 4; i++) {
			if (columns[i] != p_other.columns[i]) {
				return false;
			}
		}
		return true;
	}
	constexpr bool operator!=(const Projection &p_other) const { return !(*this == p_other); }

	constexpr Projection() = default;
	constexpr Projection(const Vector4 &p_x, const Vector4 &p_y, const Vector4 &p_z, const Vector4 &p_w) :
			columns{ p_x, p_y, p_z, p_w } {}
	Projection(const Transform3D &p_transform);
};

} // namespace godot
