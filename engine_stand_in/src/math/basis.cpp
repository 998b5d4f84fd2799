#include <godot_cpp/variant/basis.hpp>

#include <utility>

namespace godot {

namespace {

// rows[r1][c1]·rows[r2][c2] − rows[r1][c2]·rows[r2][c1]
real_t cofactor(const Basis &p_basis, int p_row1, int p_col1, int p_row2, int p_col2) {
	return p_basis.rows[p_row1][p_col1] * p_basis.rows[p_row2][p_col2] - p_basis.rows[p_row1][p_col2] * p_basis.rows[p_row2][p_col1];
}

} // namespace

void Basis::invert() {
	const real_t co[3] = {
		cofactor(*this, 1, 1, 2, 2),
		cofactor(*this, 1, 2, 2, 0),
		cofactor(*this, 1, 0, 2, 1),
	};
	const real_t det = rows[0][0] * co[0] + rows[0][1] * co[1] + rows[0][2] * co[2];
	const real_t s = 1.0f / det;

	set(co[0] * s, cofactor(*this, 0, 2, 2, 1) * s, cofactor(*this, 0, 1, 1, 2) * s,
			co[1] * s, cofactor(*this, 0, 0, 2, 2) * s, cofactor(*this, 0, 2, 1, 0) * s,
			co[2] * s, cofactor(*this, 0, 1, 2, 0) * s, cofactor(*this, 0, 0, 1, 1) * s);
}

Basis Basis::inverse() const {
	Basis inv = *this;
	inv.invert();
	return inv;
}

void Basis::transpose() {
	std::swap(rows[0][1], rows[1][0]);
	std::swap(rows[0][2], rows[2][0]);
	std::swap(rows[1][2], rows[2][1]);
}

Basis Basis::transposed() const {
	Basis tr = *this;
	tr.transpose();
	return tr;
}

void Basis::set_axis_angle(const Vector3 &p_axis, real_t p_angle) {
	const Vector3 axis_sq(p_axis.x * p_axis.x, p_axis.y * p_axis.y, p_axis.z * p_axis.z);
	const real_t cosine = Math::cos(p_angle);
	rows[0][0] = axis_sq.x + cosine * (1.0f - axis_sq.x);
	rows[1][1] = axis_sq.y + cosine * (1.0f - axis_sq.y);
	rows[2][2] = axis_sq.z + cosine * (1.0f - axis_sq.z);

	const real_t sine = Math::sin(p_angle);
	const real_t t = 1 - cosine;

	real_t xyzt = p_axis.x * p_axis.y * t;
	real_t zyxs = p_axis.z * sine;
	rows[0][1] = xyzt - zyxs;
	rows[1][0] = xyzt + zyxs;

	xyzt = p_axis.x * p_axis.z * t;
	zyxs = p_axis.y * sine;
	rows[0][2] = xyzt + zyxs;
	rows[2][0] = xyzt - zyxs;

	xyzt = p_axis.y * p_axis.z * t;
	zyxs = p_axis.x * sine;
	rows[1][2] = xyzt - zyxs;
	rows[2][1] = xyzt + zyxs;
}

bool Basis::is_finite() const {
	return rows[0].is_finite() && rows[1].is_finite() && rows[2].is_finite();
}

} // namespace godot
