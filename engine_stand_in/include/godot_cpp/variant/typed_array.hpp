#pragma once

// TypedArray<T>: an Array whose elements must be of one type (a builtin type, or objects of a
// class and its subclasses). The element type is recorded in the shared list itself, so a
// Variant holding the array, or a plain Array handle to it, still refuses mistyped elements.

#include "godot_cpp/variant/variant.hpp"

#include <type_traits>

namespace godot {

template <typename T>
struct TypedArrayElement {
	static constexpr Variant::Type type = Variant::OBJECT;
	static StringName class_name() { return T::get_class_static(); }
};

#define GODOT_STAND_IN_BUILTIN_ELEMENT(m_type, m_variant_type) \
	template <> \
	struct TypedArrayElement<m_type> { \
		static constexpr Variant::Type type = Variant::m_variant_type; \
		static StringName class_name() { return StringName(); } \
	};

GODOT_STAND_IN_BUILTIN_ELEMENT(bool, BOOL)
GODOT_STAND_IN_BUILTIN_ELEMENT(int64_t, INT)
GODOT_STAND_IN_BUILTIN_ELEMENT(int32_t, INT)
GODOT_STAND_IN_BUILTIN_ELEMENT(int16_t, INT)
GODOT_STAND_IN_BUILTIN_ELEMENT(int8_t, INT)
GODOT_STAND_IN_BUILTIN_ELEMENT(uint64_t, INT)
GODOT_STAND_IN_BUILTIN_ELEMENT(uint32_t, INT)
GODOT_STAND_IN_BUILTIN_ELEMENT(uint16_t, INT)
GODOT_STAND_IN_BUILTIN_ELEMENT(uint8_t, INT)
GODOT_STAND_IN_BUILTIN_ELEMENT(double, FLOAT)
GODOT_STAND_IN_BUILTIN_ELEMENT(float, FLOAT)
GODOT_STAND_IN_BUILTIN_ELEMENT(String, STRING)
GODOT_STAND_IN_BUILTIN_ELEMENT(StringName, STRING_NAME)
GODOT_STAND_IN_BUILTIN_ELEMENT(Vector2, VECTOR2)
GODOT_STAND_IN_BUILTIN_ELEMENT(Vector2i, VECTOR2I)
GODOT_STAND_IN_BUILTIN_ELEMENT(Vector3, VECTOR3)
GODOT_STAND_IN_BUILTIN_ELEMENT(Vector3i, VECTOR3I)
GODOT_STAND_IN_BUILTIN_ELEMENT(Vector4, VECTOR4)
GODOT_STAND_IN_BUILTIN_ELEMENT(Vector4i, VECTOR4I)
GODOT_STAND_IN_BUILTIN_ELEMENT(Rect2, RECT2)
GODOT_STAND_IN_BUILTIN_ELEMENT(Rect2i, RECT2I)
GODOT_STAND_IN_BUILTIN_ELEMENT(Transform2D, TRANSFORM2D)
GODOT_STAND_IN_BUILTIN_ELEMENT(Quaternion, QUATERNION)
GODOT_STAND_IN_BUILTIN_ELEMENT(Projection, PROJECTION)
GODOT_STAND_IN_BUILTIN_ELEMENT(NodePath, NODE_PATH)
GODOT_STAND_IN_BUILTIN_ELEMENT(Signal, SIGNAL)
GODOT_STAND_IN_BUILTIN_ELEMENT(Plane, PLANE)
GODOT_STAND_IN_BUILTIN_ELEMENT(AABB, AABB)
GODOT_STAND_IN_BUILTIN_ELEMENT(Basis, BASIS)
GODOT_STAND_IN_BUILTIN_ELEMENT(Transform3D, TRANSFORM3D)
GODOT_STAND_IN_BUILTIN_ELEMENT(Color, COLOR)
GODOT_STAND_IN_BUILTIN_ELEMENT(RID, RID)
GODOT_STAND_IN_BUILTIN_ELEMENT(Callable, CALLABLE)
GODOT_STAND_IN_BUILTIN_ELEMENT(Dictionary, DICTIONARY)
GODOT_STAND_IN_BUILTIN_ELEMENT(Array, ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(Variant, NIL)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedByteArray, PACKED_BYTE_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedInt32Array, PACKED_INT32_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedInt64Array, PACKED_INT64_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedFloat32Array, PACKED_FLOAT32_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedFloat64Array, PACKED_FLOAT64_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedStringArray, PACKED_STRING_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedVector2Array, PACKED_VECTOR2_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedVector3Array, PACKED_VECTOR3_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedColorArray, PACKED_COLOR_ARRAY)
GODOT_STAND_IN_BUILTIN_ELEMENT(PackedVector4Array, PACKED_VECTOR4_ARRAY)

#undef GODOT_STAND_IN_BUILTIN_ELEMENT

template <typename T>
class TypedArray : public Array {
	void make_typed() { set_typed(TypedArrayElement<T>::type, TypedArrayElement<T>::class_name(), Variant()); }

	bool has_element_type_of(const Array &p_array) const {
		return p_array.get_typed_builtin() == get_typed_builtin() && p_array.get_typed_class_name() == get_typed_class_name();
	}

public:
	TypedArray() { make_typed(); }

	// Shares an array of the same element type; any other array is copied element by element,
	// each element checked (a mistyped one is refused with an engine error and left out).
	TypedArray(const Array &p_array) {
		make_typed();
		if (has_element_type_of(p_array)) {
			Array::operator=(p_array);
		} else {
			for (const Variant &element : p_array) {
				append(element);
			}
		}
	}
	TypedArray(const Variant &p_variant) :
			TypedArray(Array(p_variant)) {}
};

} // namespace godot
