#pragma once

// The engine's Variant: one value of any engine type, with the type numbers of Godot 4.
// Equality is godot-cpp's: values of different types never compare equal; values of one type
// compare as the engine's == does (NaN differs from itself, objects by their validated pointer).
// The truth test is the engine's booleanize: a value is true unless it is the zero of its type.

#include "godot_cpp/variant/aabb.hpp"
#include "godot_cpp/variant/array.hpp"
#include "godot_cpp/variant/basis.hpp"
#include "godot_cpp/variant/callable.hpp"
#include "godot_cpp/variant/color.hpp"
#include "godot_cpp/variant/dictionary.hpp"
#include "godot_cpp/variant/node_path.hpp"
#include "godot_cpp/variant/packed_byte_array.hpp"
#include "godot_cpp/variant/packed_color_array.hpp"
#include "godot_cpp/variant/packed_float32_array.hpp"
#include "godot_cpp/variant/packed_float64_array.hpp"
#include "godot_cpp/variant/packed_int32_array.hpp"
#include "godot_cpp/variant/packed_int64_array.hpp"
#include "godot_cpp/variant/packed_string_array.hpp"
#include "godot_cpp/variant/packed_vector2_array.hpp"
#include "godot_cpp/variant/packed_vector3_array.hpp"
#include "godot_cpp/variant/packed_vector4_array.hpp"
#include "godot_cpp/variant/plane.hpp"
#include "godot_cpp/variant/projection.hpp"
#include "godot_cpp/variant/quaternion.hpp"
#include "godot_cpp/variant/rect2.hpp"
#include "godot_cpp/variant/rect2i.hpp"
#include "godot_cpp/variant/rid.hpp"
#include "godot_cpp/variant/signal.hpp"
#include "godot_cpp/variant/string.hpp"
#include "godot_cpp/variant/string_name.hpp"
#include "godot_cpp/variant/transform2d.hpp"
#include "godot_cpp/variant/transform3d.hpp"
#include "godot_cpp/variant/vector2.hpp"
#include "godot_cpp/variant/vector2i.hpp"
#include "godot_cpp/variant/vector3.hpp"
#include "godot_cpp/variant/vector3i.hpp"
#include "godot_cpp/variant/vector4.hpp"
#include "godot_cpp/variant/vector4i.hpp"
#include "stand_in/engine_calls.hpp"

#include <cstddef>
#include <cstdint>

namespace godot {

class Array;
class Dictionary;
class Object;
class ObjectID;

class Variant {
public:
	enum Type {
		NIL,
		BOOL,
		INT,
		FLOAT,
		STRING,
		VECTOR2,
		VECTOR2I,
		RECT2,
		RECT2I,
		VECTOR3,
		VECTOR3I,
		TRANSFORM2D,
		VECTOR4,
		VECTOR4I,
		PLANE,
		QUATERNION,
		AABB,
		BASIS,
		TRANSFORM3D,
		PROJECTION,
		COLOR,
		STRING_NAME,
		NODE_PATH,
		RID,
		OBJECT,
		CALLABLE,
		SIGNAL,
		DICTIONARY,
		ARRAY,
		PACKED_BYTE_ARRAY,
		PACKED_INT32_ARRAY,
		PACKED_INT64_ARRAY,
		PACKED_FLOAT32_ARRAY,
		PACKED_FLOAT64_ARRAY,
		PACKED_STRING_ARRAY,
		PACKED_VECTOR2_ARRAY,
		PACKED_VECTOR3_ARRAY,
		PACKED_COLOR_ARRAY,
		PACKED_VECTOR4_ARRAY,
		VARIANT_MAX
	};

private:
	struct ObjectData {
		Object *object;
		uint64_t id;
	};

	Type type = NIL;
	union {
		bool _bool;
		int64_t _int;
		double _float;
		ObjectData _object;
		alignas(8) unsigned char _mem[64]; // every other type, constructed in place
	} _data{};

	template <typename T>
	const T &payload() const { return *reinterpret_cast<const T *>(_data._mem); }
	template <typename T>
	void emplace(Type p_type, const T &p_value);
	void copy_from(const Variant &p_other);
	void move_from(Variant &p_other);
	void release();
	void hold_object(const Object *p_object);

public:
	// Every Variant is made and destroyed through the engine, a nil or an int as much as a String
	// (godot-cpp's variant_new_nil, from-type constructors and variant_destroy).
	Variant() { stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME); }
	Variant(std::nullptr_t) :
			Variant() {}
	Variant(const Variant &p_other);
	Variant(Variant &&p_other) noexcept;
	Variant &operator=(const Variant &p_other);
	Variant &operator=(Variant &&p_other) noexcept;
	~Variant();

	Variant(bool p_value);
	Variant(int64_t p_value);
	Variant(int32_t p_value) :
			Variant(int64_t(p_value)) {}
	Variant(int16_t p_value) :
			Variant(int64_t(p_value)) {}
	Variant(int8_t p_value) :
			Variant(int64_t(p_value)) {}
	// Bit-cast: an instance id keeps its bits (RefCounted ids read back negative).
	Variant(uint64_t p_value) :
			Variant(int64_t(p_value)) {}
	Variant(uint32_t p_value) :
			Variant(int64_t(p_value)) {}
	Variant(uint16_t p_value) :
			Variant(int64_t(p_value)) {}
	Variant(uint8_t p_value) :
			Variant(int64_t(p_value)) {}
	Variant(double p_value);
	Variant(float p_value) :
			Variant(double(p_value)) {}
	Variant(const char *p_latin1);
	Variant(const char32_t *p_utf32);
	Variant(const String &p_value);
	Variant(const StringName &p_value);
	Variant(const NodePath &p_value);
	Variant(const Vector2 &p_value);
	Variant(const Vector2i &p_value);
	Variant(const Vector3 &p_value);
	Variant(const Vector3i &p_value);
	Variant(const Vector4 &p_value);
	Variant(const Vector4i &p_value);
	Variant(const Rect2 &p_value);
	Variant(const Rect2i &p_value);
	Variant(const Transform2D &p_value);
	Variant(const Quaternion &p_value);
	Variant(const Plane &p_value);
	Variant(const godot::AABB &p_value);
	Variant(const Basis &p_value);
	Variant(const Transform3D &p_value);
	Variant(const Projection &p_value);
	Variant(const Color &p_value);
	// OBJECT even for null. A RefCounted object is held by a reference until the Variant dies.
	Variant(const Object *p_object);
	Variant(const ObjectID &p_id);
	Variant(const Callable &p_value);
	Variant(const Signal &p_value);
	Variant(const godot::RID &p_value);
	Variant(const Dictionary &p_value);
	Variant(const Array &p_value);
	Variant(const PackedByteArray &p_value);
	Variant(const PackedInt32Array &p_value);
	Variant(const PackedInt64Array &p_value);
	Variant(const PackedFloat32Array &p_value);
	Variant(const PackedFloat64Array &p_value);
	Variant(const PackedStringArray &p_value);
	Variant(const PackedVector2Array &p_value);
	Variant(const PackedVector3Array &p_value);
	Variant(const PackedColorArray &p_value);
	Variant(const PackedVector4Array &p_value);

	// An engine call in godot-cpp (variant_get_type).
	Type get_type() const {
		stand_in::crossing::count_engine_call(stand_in::EngineCallKind::VARIANT);
		return type;
	}
	static String get_type_name(Type p_type);

	// Conversions follow the engine: numbers and bools convert among themselves, a String is
	// parsed leniently (to_int, to_float), 2D and 3D vectors convert among themselves, an int or
	// an HTML code converts to a Color, and any other type gives the zero of the target. A NaN or
	// out-of-range float gives INT64_MIN.
	operator bool() const { return booleanize(); }
	operator int64_t() const;
	operator int32_t() const { return int32_t(operator int64_t()); }
	operator int16_t() const { return int16_t(operator int64_t()); }
	operator int8_t() const { return int8_t(operator int64_t()); }
	operator uint64_t() const { return uint64_t(operator int64_t()); }
	operator uint32_t() const { return uint32_t(operator int64_t()); }
	operator uint16_t() const { return uint16_t(operator int64_t()); }
	operator uint8_t() const { return uint8_t(operator int64_t()); }
	operator double() const;
	operator float() const { return float(operator double()); }
	// One engine call (String's from-Variant constructor); stringify() also constructs its answer.
	operator String() const;
	operator StringName() const;
	operator NodePath() const;
	operator Vector2() const;
	operator Vector2i() const;
	operator Vector3() const;
	operator Vector3i() const;
	operator Vector4() const;
	operator Vector4i() const;
	operator Rect2() const;
	operator Rect2i() const;
	operator Transform2D() const;
	// A Basis or a Transform3D's basis as a quaternion (Basis::get_quaternion), a Quaternion as a
	// Basis (Basis(Quaternion)); a Transform3D also from a Quaternion, a Basis, a Transform2D or a
	// Projection's upper 3×4, a Projection from those, a NodePath parsed from a String.
	operator Quaternion() const;
	operator Plane() const;
	operator godot::AABB() const;
	operator Basis() const;
	operator Transform3D() const;
	operator Projection() const;
	operator Color() const;
	// The held pointer, even when the object was freed: check get_validated_object() first.
	operator Object *() const;
	// INT as an id; OBJECT the held object's id, even when it was freed.
	operator ObjectID() const;
	operator Callable() const;
	operator Signal() const;
	operator godot::RID() const;
	operator Dictionary() const;
	// ARRAY shares the list; a packed array converts to a new Array of its elements.
	operator Array() const;
	operator PackedByteArray() const;
	operator PackedInt32Array() const;
	operator PackedInt64Array() const;
	operator PackedFloat32Array() const;
	operator PackedFloat64Array() const;
	operator PackedStringArray() const;
	operator PackedVector2Array() const;
	operator PackedVector3Array() const;
	operator PackedColorArray() const;
	operator PackedVector4Array() const;

	bool booleanize() const;
	String stringify(int p_recursion_count = 0) const;
	// The held object if it is still alive, else null; null for every type but OBJECT.
	Object *get_validated_object() const;

	// The engine's container comparison: same type and equal value, objects as == compares them
	// (by validated pointer, so a freed object matches null), Arrays and Dictionaries recursively.
	// A NaN float matches a NaN float only when p_semantic_comparison is set (containers compare
	// their elements without it); NaN components of vectors, colours and the other float-made
	// values, and NaN elements of packed float, vector and colour arrays, always match.
	bool hash_compare(const Variant &p_other, int p_recursion_count = 0, bool p_semantic_comparison = true) const;
	// Consistent with hash_compare: values it matches hash alike, whatever p_semantic_comparison.
	// Objects hash by id, as the engine hashes them by pointer: a freed object is still found under
	// itself as a Dictionary key, not under null or another freed object.
	uint32_t hash(int p_recursion_count = 0) const;

	bool operator==(const Variant &p_other) const;
	bool operator!=(const Variant &p_other) const { return !(*this == p_other); }
};

namespace stand_in {

// The object a Variant holds as godot-cpp reads it (`Object *object = p_variant;`): one
// conversion, and the instance binding of an object. The stand-in also answers null for a freed
// object, looked up on the engine's side.
Object *object_read_from(const Variant &p_value);

} // namespace stand_in

} // namespace godot
