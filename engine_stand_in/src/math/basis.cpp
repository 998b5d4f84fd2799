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

// With q scaled by s = 2 / |q|², each entry is one or a sum of two products of q's components.
void Basis::set_quaternion(const Quaternion &p_quaternion) {
	const Quaternion &q = p_quaternion;
	const real_t s = 2.0f / q.length_squared();
	const Vector3 scaled(q.x * s, q.y * s, q.z * s);
	const Vector3 w_times(q.w * scaled.x, q.w * scaled.y, q.w * scaled.z);
	const real_t xx = q.x * scaled.x;
	const real_t xy = q.x * scaled.y;
	const real_t xz = q.x * scaled.z;
	const real_t yy = q.y * scaled.y;
	const real_t yz = q.y * scaled.z;
	const real_t zz = q.z * scaled.z;
	rows[0] = Vector3(1.0f - (yy + zz), xy - w_times.z, xz + w_times.y);
	rows[1] = Vector3(xy + w_times.z, 1.0f - (xx + zz), yz - w_times.x);
	rows[2] = Vector3(xz - w_times.y, yz + w_times.x, 1.0f - (xx + yy));
}

namespace {

// The index of the largest diagonal entry, as the engine picks it (an earlier entry wins a tie,
// and a NaN loses every comparison).
int largest_diagonal(const Basis &p_basis) {
	const real_t d0 = p_basis.rows[0][0];
	const real_t d1 = p_basis.rows[1][1];
	const real_t d2 = p_basis.rows[2][2];
	if (d0 < d1) {
		return d1 < d2 ? 2 : 1;
	}
	return d0 < d2 ? 2 : 0;
}

} // namespace

// A positive trace gives w first; otherwise the component of the largest diagonal entry comes
// first and the others follow from it.
Quaternion Basis::get_quaternion() const {
	real_t q[4]; // x, y, z, w
	const real_t trace = rows[0][0] + rows[1][1] + rows[2][2];
	if (trace > 0.0f) {
		const real_t root = Math::sqrt(trace + 1.0f);
		q[3] = root * 0.5f;
		const real_t scale = 0.5f / root;
		q[0] = (rows[2][1] - rows[1][2]) * scale;
		q[1] = (rows[0][2] - rows[2][0]) * scale;
		q[2] = (rows[1][0] - rows[0][1]) * scale;
	} else {
		const int i = largest_diagonal(*this);
		const int j = (i + 1) % 3;
		const int k = (i + 2) % 3;
		const real_t root = Math::sqrt(rows[i][i] - rows[j][j] - rows[k][k] + 1.0f);
		q[i] = root * 0.5f;
		const real_t scale = 0.5f / root;
		q[3] = (rows[k][j] - rows[j][k]) * scale;
		q[j] = (rows[j][i] + rows[i][j]) * scale;
		q[k] = (rows[k][i] + rows[i][k]) * scale;
	}
	return Quaternion(q[0], q[1], q[2], q[3]);
}

bool Basis::is_finite() const {
	return rows[0].is_finite() && rows[1].is_finite() && rows[2].is_finite();
}

} // namespace godot
