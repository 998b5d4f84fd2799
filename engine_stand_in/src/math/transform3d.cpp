/*
 * Inverts and composes affine transforms in place, with copying forms built on top.
 */
#include <godot_cpp/variant/transform3d.hpp>

namespace godot {

void Transform3D::affine_invert() {
	basis.invert();
	// Needs the basis already inverted.
	origin = basis.xform(-origin);
}

Transform3D Transform3D::affine_inverse() const {
	Transform3D ret = *this;
	ret.affine_invert();
	return ret;
}

void Transform3D::operator*=(const Transform3D &p_transform) {
	// Must precede the basis update, since xform uses the old basis.
	origin = xform(p_transform.origin);
	basis *= p_transform.basis;
}

Transform3D Transform3D::operator*(const Transform3D &p_transform) const {
	Transform3D t = *this;
	t *= p_transform;
	return t;
}

} // namespace godot
