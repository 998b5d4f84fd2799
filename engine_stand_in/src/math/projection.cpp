/*
 * Converts an affine 3D transform to a 4x4 column matrix and back; the way back drops the w
 * components, so perspective is lost.
 */
#include <godot_cpp/variant/projection.hpp>
#include <godot_cpp/variant/transform3d.hpp>

namespace godot {

Projection::Projection(const Transform3D &p_transform) {
	const Basis &b = p_transform.basis;
	for (int c = 0; c < 3; c++) {
		// Basis is stored by rows, so column c gathers element c of each row.
		columns[c] = Vector4(b.rows[0][c], b.rows[1][c], b.rows[2][c], 0);
	}
	columns[3] = Vector4(p_transform.origin.x, p_transform.origin.y, p_transform.origin.z, 1);
}

Projection::operator Transform3D() const {
	Transform3D transform;
	for (int c = 0; c < 3; c++) {
		transform.basis.set_column(c, Vector3(columns[c].x, columns[c].y, columns[c].z));
	}
	transform.origin = Vector3(columns[3].x, columns[3].y, columns[3].z);
	return transform;
}

} // namespace godot
