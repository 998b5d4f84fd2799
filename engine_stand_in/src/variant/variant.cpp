// Variant storage, construction and conversion.

#include "godot_cpp/variant/variant.hpp"
#include <stand_in/engine_calls.hpp>

#include "variant_internal.hpp"

#include <cmath>
#include <new>
#include <type_traits>

namespace godot {

namespace {

// Calls p_visit with a null T* for the type T stored in place for p_type (every type except
// NIL, BOOL, INT, FLOAT and OBJECT).
template <typename Visit>
void visit_payload_type(Variant::Type p_type, Visit &&p_visit) {
	switch (p_type) {
		case Variant::STRING: p_visit(static_cast<String *>(nullptr)); break;
		case Variant::VECTOR2: p_visit(static_cast<Vector2 *>(nullptr)); break;
		case Variant::VECTOR2I: p_visit(static_cast<Vector2i *>(nullptr)); break;
		case Variant::VECTOR3: p_visit(static_cast<Vector3 *>(nullptr)); break;
		case Variant::VECTOR3I: p_visit(static_cast<Vector3i *>(nullptr)); break;
		case Variant::VECTOR4: p_visit(static_cast<Vector4 *>(nullptr)); break;
		case Variant::VECTOR4I: p_visit(static_cast<Vector4i *>(nullptr)); break;
		case Variant::RECT2: p_visit(static_cast<Rect2 *>(nullptr)); break;
		case Variant::RECT2I: p_visit(static_cast<Rect2i *>(nullptr)); break;
		case Variant::TRANSFORM2D: p_visit(static_cast<Transform2D *>(nullptr)); break;
		case Variant::QUATERNION: p_visit(static_cast<Quaternion *>(nullptr)); break;
		case Variant::PACKED_VECTOR4_ARRAY: p_visit(static_cast<PackedVector4Array *>(nullptr)); break;
		case Variant::PLANE: p_visit(static_cast<Plane *>(nullptr)); break;
		case Variant::AABB: p_visit(static_cast<AABB *>(nullptr)); break;
		case Variant::BASIS: p_visit(static_cast<Basis *>(nullptr)); break;
		case Variant::TRANSFORM3D: p_visit(static_cast<Transform3D *>(nullptr)); break;
		case Variant::PROJECTION: p_visit(static_cast<Projection *>(nullptr)); break;
		case Variant::COLOR: p_visit(static_cast<Color *>(nullptr)); break;
		case Variant::STRING_NAME: p_visit(static_cast<StringName *>(nullptr)); break;
		case Variant::NODE_PATH: p_visit(static_cast<NodePath *>(nullptr)); break;
		case Variant::CALLABLE: p_visit(static_cast<Callable *>(nullptr)); break;
		case Variant::SIGNAL: p_visit(static_cast<Signal *>(nullptr)); break;
		case Variant::RID: p_visit(static_cast<RID *>(nullptr)); break;
		case Variant::DICTIONARY: p_visit(static_cast<Dictionary *>(nullptr)); break;
		case Variant::ARRAY: p_visit(static_cast<Array *>(nullptr)); break;
		case Variant::PACKED_BYTE_ARRAY: p_visit(static_cast<PackedByteArray *>(nullptr)); break;
		case Variant::PACKED_INT32_ARRAY: p_visit(static_cast<PackedInt32Array *>(nullptr)); break;
		case Variant::PACKED_INT64_ARRAY: p_visit(static_cast<PackedInt64Array *>(nullptr)); break;
		case Variant::PACKED_FLOAT32_ARRAY: p_visit(static_cast<PackedFloat32Array *>(nullptr)); break;
		case Variant::PACKED_FLOAT64_ARRAY: p_visit(static_cast<PackedFloat64Array *>(nullptr)); break;
		case Variant::PACKED_STRING_ARRAY: p_visit(static_cast<PackedStringArray *>(nullptr)); break;
		case Variant::PACKED_VECTOR2_ARRAY: p_visit(static_cast<PackedVector2Array *>(nullptr)); break;
		case Variant::PACKED_VECTOR3_ARRAY: p_visit(static_cast<PackedVector3Array *>(nullptr)); break;
		case Variant::PACKED_COLOR_ARRAY: p_visit(static_cast<PackedColorArray *>(nullptr)); break;
		default: break;
	}
}

template <typename T>
using Stored = std::remove_pointer_t<T>;

// C++ truncation toward zero; NaN and values outside int64_t give INT64_MIN, as x86-64 does.
int64_t truncate_to_int64(double p_value) {
	if (!(p_value >= -9223372036854775808.0 && p_value < 9223372036854775808.0)) {
		return INT64_MIN;
	}
	return int64_t(p_value);
}

int32_t truncate_to_int32(real_t p_value) {
	if (!(p_value >= -2147483648.0f && p_value < 2147483648.0f)) {
		return INT32_MIN;
	}
	return int32_t(p_value);
}

Color color_from_text(const String &p_text) {
	if (Color::html_is_valid(p_text)) {
		return Color::html(p_text);
	}
	ERR_FAIL_V_MSG(Color(), "Invalid color name: " + p_text + ".");
}

template <typename Packed>
Array array_of_elements(const Packed &p_packed) {
	Array array;
	array.resize(p_packed.size());
	for (int64_t i = 0; i < p_packed.size(); i++) {
		array[i] = Variant(p_packed[i]);
	}
	return array;
}

bool is_packed_array(Variant::Type p_type) {
	return p_type >= Variant::PACKED_BYTE_ARRAY && p_type <= Variant::PACKED_VECTOR4_ARRAY;
}

template <typename Packed>
Packed packed_of_elements(const Array &p_array) {
	Packed packed;
	packed.resize(p_array.size());
	for (int64_t i = 0; i < p_array.size(); i++) {
		packed.set(i, typename Packed::value_type(p_array[i]));
	}
	return packed;
}

} // namespace

namespace {

// The types whose Variants the engine must deinitialize: godot-cpp's Variant::clear destroys
// only these before it makes the Variant nil.
bool needs_deinit(Variant::Type p_type) {
	switch (p_type) {
		case Variant::NIL:
		case Variant::BOOL:
		case Variant::INT:
		case Variant::FLOAT:
		case Variant::VECTOR2:
		case Variant::VECTOR2I:
		case Variant::RECT2:
		case Variant::RECT2I:
		case Variant::VECTOR3:
		case Variant::VECTOR3I:
		case Variant::VECTOR4:
		case Variant::VECTOR4I:
		case Variant::PLANE:
		case Variant::QUATERNION:
		case Variant::COLOR:
		case Variant::RID:
			return false;
		default:
			return true;
	}
}

// One lifetime call of the engine (making, copying or destroying a Variant of any type); the
// payload's own copy or destruction inside it is the engine's work.
stand_in::crossing::EngineCall lifetime_call() {
	return stand_in::crossing::EngineCall(stand_in::EngineCallKind::LIFETIME);
}

} // namespace

template <typename T>
void Variant::emplace(Type p_type, const T &p_value) {
	const stand_in::crossing::EngineCall call = lifetime_call();
	static_assert(sizeof(T) <= sizeof(_data._mem) && alignof(T) <= 8, "Variant payload does not fit in place");
	new (_data._mem) T(p_value);
	type = p_type;
}

void Variant::copy_from(const Variant &p_other) {
	switch (p_other.type) {
		case OBJECT:
			_data._object = p_other._data._object;
			variant_internal::add_reference(_data._object.object, _data._object.id);
			break;
		case NIL:
		case BOOL:
		case INT:
		case FLOAT:
			_data = p_other._data;
			break;
		default:
			visit_payload_type(p_other.type, [&](auto *p_tag) {
				using T = Stored<decltype(p_tag)>;
				new (_data._mem) T(p_other.payload<T>());
			});
			break;
	}
	type = p_other.type;
}

void Variant::release() {
	if (type == OBJECT) {
		variant_internal::drop_reference(_data._object.object, _data._object.id);
	} else {
		visit_payload_type(type, [&](auto *p_tag) {
			using T = Stored<decltype(p_tag)>;
			reinterpret_cast<T *>(_data._mem)->~T();
		});
	}
	type = NIL;
	_data._int = 0;
}

Variant::Variant(const Variant &p_other) {
	const stand_in::crossing::EngineCall call = lifetime_call();
	copy_from(p_other);
}

// Moving copies the payload and empties the source; a held object keeps its one reference. A
// plain value (no engine lifetime) is copied byte for byte.
static_assert(std::is_trivially_copyable_v<Vector2> && std::is_trivially_copyable_v<Vector2i> && std::is_trivially_copyable_v<Rect2> &&
		std::is_trivially_copyable_v<Rect2i> && std::is_trivially_copyable_v<Vector3> && std::is_trivially_copyable_v<Vector3i> &&
		std::is_trivially_copyable_v<Vector4> && std::is_trivially_copyable_v<Vector4i> && std::is_trivially_copyable_v<Plane> &&
		std::is_trivially_copyable_v<Quaternion> && std::is_trivially_copyable_v<Color> && std::is_trivially_copyable_v<godot::RID>);
void Variant::move_from(Variant &p_other) {
	if (!needs_deinit(p_other.type)) {
		_data = p_other._data;
		type = p_other.type;
		p_other.type = NIL;
		p_other._data._int = 0;
		return;
	}
	const stand_in::crossing::EngineSide engine_side;
	if (p_other.type == OBJECT) {
		_data._object = p_other._data._object;
		type = OBJECT;
		p_other.type = NIL;
		p_other._data._int = 0;
		return;
	}
	copy_from(p_other);
	p_other.release();
}

Variant::Variant(Variant &&p_other) noexcept {
	move_from(p_other);
}

// godot-cpp clears the Variant (get_type, variant_destroy for a type that needs it, variant_new_nil),
// then copies into it (variant_new_copy).
Variant &Variant::operator=(const Variant &p_other) {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::VARIANT);
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::LIFETIME, 2 + uint64_t(needs_deinit(type)));
	if (this != &p_other) {
		Variant copy(p_other);
		release();
		move_from(copy);
	}
	return *this;
}

// Free, as godot-cpp's swap is: the value let go is destroyed now on the engine's side, where
// godot-cpp destroys it (one call) when the other Variant dies, which counts then.
Variant &Variant::operator=(Variant &&p_other) noexcept {
	if (this != &p_other) {
		const stand_in::crossing::EngineSide engine_side;
		release();
		move_from(p_other);
	}
	return *this;
}

Variant::~Variant() {
	const stand_in::crossing::EngineCall call = lifetime_call();
	release();
}

Variant::Variant(bool p_value) {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME);
	type = BOOL;
	_data._bool = p_value;
}

Variant::Variant(int64_t p_value) {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME);
	type = INT;
	_data._int = p_value;
}

Variant::Variant(double p_value) {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME);
	type = FLOAT;
	_data._float = p_value;
}

Variant::Variant(const char *p_latin1) { emplace(STRING, String(p_latin1)); }
Variant::Variant(const char32_t *p_utf32) { emplace(STRING, String(p_utf32)); }
Variant::Variant(const String &p_value) { emplace(STRING, p_value); }
Variant::Variant(const StringName &p_value) { emplace(STRING_NAME, p_value); }
Variant::Variant(const NodePath &p_value) { emplace(NODE_PATH, p_value); }
Variant::Variant(const Vector2 &p_value) { emplace(VECTOR2, p_value); }
Variant::Variant(const Vector2i &p_value) { emplace(VECTOR2I, p_value); }
Variant::Variant(const Vector3 &p_value) { emplace(VECTOR3, p_value); }
Variant::Variant(const Vector3i &p_value) { emplace(VECTOR3I, p_value); }
Variant::Variant(const Vector4 &p_value) { emplace(VECTOR4, p_value); }
Variant::Variant(const Vector4i &p_value) { emplace(VECTOR4I, p_value); }
Variant::Variant(const Rect2 &p_value) { emplace(RECT2, p_value); }
Variant::Variant(const Rect2i &p_value) { emplace(RECT2I, p_value); }
Variant::Variant(const Transform2D &p_value) { emplace(TRANSFORM2D, p_value); }
Variant::Variant(const Quaternion &p_value) { emplace(QUATERNION, p_value); }
Variant::Variant(const PackedVector4Array &p_value) { emplace(PACKED_VECTOR4_ARRAY, p_value); }
Variant::Variant(const Plane &p_value) { emplace(PLANE, p_value); }
Variant::Variant(const godot::AABB &p_value) { emplace(AABB, p_value); }
Variant::Variant(const Basis &p_value) { emplace(BASIS, p_value); }
Variant::Variant(const Transform3D &p_value) { emplace(TRANSFORM3D, p_value); }
Variant::Variant(const Projection &p_value) { emplace(PROJECTION, p_value); }
Variant::Variant(const Color &p_value) { emplace(COLOR, p_value); }
Variant::Variant(const Callable &p_value) { emplace(CALLABLE, p_value); }
Variant::Variant(const Signal &p_value) { emplace(SIGNAL, p_value); }
Variant::Variant(const godot::RID &p_value) { emplace(RID, p_value); }
Variant::Variant(const Dictionary &p_value) { emplace(DICTIONARY, p_value); }
Variant::Variant(const Array &p_value) { emplace(ARRAY, p_value); }
Variant::Variant(const PackedByteArray &p_value) { emplace(PACKED_BYTE_ARRAY, p_value); }
Variant::Variant(const PackedInt32Array &p_value) { emplace(PACKED_INT32_ARRAY, p_value); }
Variant::Variant(const PackedInt64Array &p_value) { emplace(PACKED_INT64_ARRAY, p_value); }
Variant::Variant(const PackedFloat32Array &p_value) { emplace(PACKED_FLOAT32_ARRAY, p_value); }
Variant::Variant(const PackedFloat64Array &p_value) { emplace(PACKED_FLOAT64_ARRAY, p_value); }
Variant::Variant(const PackedStringArray &p_value) { emplace(PACKED_STRING_ARRAY, p_value); }
Variant::Variant(const PackedVector2Array &p_value) { emplace(PACKED_VECTOR2_ARRAY, p_value); }
Variant::Variant(const PackedVector3Array &p_value) { emplace(PACKED_VECTOR3_ARRAY, p_value); }
Variant::Variant(const PackedColorArray &p_value) { emplace(PACKED_COLOR_ARRAY, p_value); }

String Variant::get_type_name(Type p_type) {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(VARIANT);
	static const char *const names[VARIANT_MAX] = { "Nil", "bool", "int", "float", "String", "Vector2", "Vector2i",
		"Rect2", "Rect2i", "Vector3", "Vector3i", "Transform2D", "Vector4", "Vector4i", "Plane", "Quaternion", "AABB",
		"Basis", "Transform3D", "Projection", "Color", "StringName", "NodePath", "RID", "Object", "Callable", "Signal",
		"Dictionary", "Array", "PackedByteArray", "PackedInt32Array", "PackedInt64Array", "PackedFloat32Array",
		"PackedFloat64Array", "PackedStringArray", "PackedVector2Array", "PackedVector3Array", "PackedColorArray",
		"PackedVector4Array" };
	return p_type >= 0 && p_type < VARIANT_MAX ? String(names[p_type]) : String();
}

Variant::operator int64_t() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case BOOL: return _data._bool ? 1 : 0;
		case INT: return _data._int;
		case FLOAT: return truncate_to_int64(_data._float);
		case STRING: return payload<String>().to_int();
		default: return 0;
	}
}

Variant::operator double() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case BOOL: return _data._bool ? 1.0 : 0.0;
		case INT: return double(_data._int);
		case FLOAT: return _data._float;
		case STRING: return payload<String>().to_float();
		default: return 0.0;
	}
}

Variant::operator StringName() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	if (type == STRING_NAME) {
		return payload<StringName>();
	}
	return type == STRING ? StringName(payload<String>()) : StringName();
}

Variant::operator NodePath() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case NODE_PATH: return payload<NodePath>();
		case STRING: return NodePath(payload<String>());
		default: return NodePath();
	}
}

// The four 2D and 3D vector types convert among themselves: a 3D vector drops z, a 2D one gets
// z = 0, and float components truncate toward zero.
// The vectors convert among themselves as the engine converts them: missing components are 0,
// extra ones dropped, a float component becomes an int by truncation (a NaN or one out of range
// becomes INT32_MIN), and an int component reaching a Vector2i from a 3D or 4D vector passes
// through a float first.
Variant::operator Vector3() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case VECTOR3: return payload<Vector3>();
		case VECTOR3I: return Vector3(real_t(payload<Vector3i>().x), real_t(payload<Vector3i>().y), real_t(payload<Vector3i>().z));
		case VECTOR2: return Vector3(payload<Vector2>().x, payload<Vector2>().y, 0);
		case VECTOR2I: return Vector3(real_t(payload<Vector2i>().x), real_t(payload<Vector2i>().y), 0);
		case VECTOR4: return Vector3(payload<Vector4>().x, payload<Vector4>().y, payload<Vector4>().z);
		case VECTOR4I: return Vector3(real_t(payload<Vector4i>().x), real_t(payload<Vector4i>().y), real_t(payload<Vector4i>().z));
		default: return Vector3();
	}
}

Variant::operator Vector3i() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case VECTOR3I: return payload<Vector3i>();
		case VECTOR2I: return Vector3i(payload<Vector2i>().x, payload<Vector2i>().y, 0);
		case VECTOR4I: return Vector3i(payload<Vector4i>().x, payload<Vector4i>().y, payload<Vector4i>().z);
		default: {
			const Vector3 v = operator Vector3();
			return Vector3i(truncate_to_int32(v.x), truncate_to_int32(v.y), truncate_to_int32(v.z));
		}
	}
}

Variant::operator Vector2() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	const Vector3 v = operator Vector3();
	return Vector2(v.x, v.y);
}

Variant::operator Vector2i() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	if (type == VECTOR2I) {
		return payload<Vector2i>();
	}
	const Vector2 v = operator Vector2();
	return Vector2i(truncate_to_int32(v.x), truncate_to_int32(v.y));
}

Variant::operator Vector4() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case VECTOR4: return payload<Vector4>();
		case VECTOR4I: return Vector4(real_t(payload<Vector4i>().x), real_t(payload<Vector4i>().y), real_t(payload<Vector4i>().z), real_t(payload<Vector4i>().w));
		default: {
			const Vector3 v = operator Vector3();
			return Vector4(v.x, v.y, v.z, 0);
		}
	}
}

Variant::operator Vector4i() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case VECTOR4I: return payload<Vector4i>();
		case VECTOR4: {
			const Vector4 &v = payload<Vector4>();
			return Vector4i(truncate_to_int32(v.x), truncate_to_int32(v.y), truncate_to_int32(v.z), truncate_to_int32(v.w));
		}
		default: {
			const Vector3i v = operator Vector3i();
			return Vector4i(v.x, v.y, v.z, 0);
		}
	}
}

Variant::operator Rect2() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case RECT2: return payload<Rect2>();
		case RECT2I: {
			const Rect2i &r = payload<Rect2i>();
			return Rect2(real_t(r.position.x), real_t(r.position.y), real_t(r.size.x), real_t(r.size.y));
		}
		default: return Rect2();
	}
}

Variant::operator Rect2i() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case RECT2I: return payload<Rect2i>();
		case RECT2: {
			const Rect2 &r = payload<Rect2>();
			return Rect2i(truncate_to_int32(r.position.x), truncate_to_int32(r.position.y), truncate_to_int32(r.size.x), truncate_to_int32(r.size.y));
		}
		default: return Rect2i();
	}
}

// A Transform3D keeps its xy part: the upper 2x2 of its basis and the x and y of its origin.
Variant::operator Transform2D() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case TRANSFORM2D: return payload<Transform2D>();
		case TRANSFORM3D: {
			const Transform3D &t = payload<Transform3D>();
			return Transform2D(t.basis.rows[0][0], t.basis.rows[1][0], t.basis.rows[0][1], t.basis.rows[1][1], t.origin.x, t.origin.y);
		}
		default: return Transform2D();
	}
}

Variant::operator Quaternion() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case QUATERNION: return payload<Quaternion>();
		case BASIS: return payload<Basis>().get_quaternion();
		case TRANSFORM3D: return payload<Transform3D>().basis.get_quaternion();
		default: return Quaternion();
	}
}

Variant::operator Plane() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	return type == PLANE ? payload<Plane>() : Plane();
}

Variant::operator godot::AABB() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	return type == AABB ? payload<godot::AABB>() : godot::AABB();
}
Variant::operator Basis() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case BASIS: return payload<Basis>();
		case QUATERNION: return Basis(payload<Quaternion>());
		case TRANSFORM3D: return payload<Transform3D>().basis;
		default: return Basis();
	}
}

// The engine reads an int as RGBA8 (its low 32 bits, 0xRRGGBBAA) and a text as an HTML code,
// else as a colour name ("red"). The stand-in knows no colour names, so any other text is an
// unknown name: the engine's error, and Color().
Variant::operator Color() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case COLOR: return payload<Color>();
		case INT: return Color::hex(uint32_t(_data._int));
		case STRING: return color_from_text(payload<String>());
		default: return Color();
	}
}

Variant::operator Transform3D() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	if (type == TRANSFORM3D) {
		return payload<Transform3D>();
	}
	Transform3D transform;
	if (type == BASIS) {
		transform.basis = payload<Basis>();
	} else if (type == QUATERNION) {
		transform.basis = Basis(payload<Quaternion>());
	} else if (type == PROJECTION) {
		transform = Transform3D(payload<Projection>());
	} else if (type == TRANSFORM2D) {
		// The 2D axes fill the upper 2x2 of the basis, the 2D origin the x and y of the origin.
		const Transform2D &t = payload<Transform2D>();
		transform.basis.rows[0][0] = t.columns[0].x;
		transform.basis.rows[1][0] = t.columns[0].y;
		transform.basis.rows[0][1] = t.columns[1].x;
		transform.basis.rows[1][1] = t.columns[1].y;
		transform.origin.x = t.columns[2].x;
		transform.origin.y = t.columns[2].y;
	}
	return transform;
}

// A Transform3D, or what converts to one, fills the upper 3×4.
Variant::operator Projection() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	return type == PROJECTION ? payload<Projection>() : Projection(operator Transform3D());
}

Variant::operator Callable() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	return type == CALLABLE ? payload<Callable>() : Callable();
}

Variant::operator Signal() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	return type == SIGNAL ? payload<Signal>() : Signal();
}

Variant::operator godot::RID() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	return type == RID ? payload<godot::RID>() : godot::RID();
}

Variant::operator Dictionary() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	return type == DICTIONARY ? payload<Dictionary>() : Dictionary();
}

Variant::operator Array() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case ARRAY: return payload<Array>();
		case PACKED_BYTE_ARRAY: return array_of_elements(payload<PackedByteArray>());
		case PACKED_INT32_ARRAY: return array_of_elements(payload<PackedInt32Array>());
		case PACKED_INT64_ARRAY: return array_of_elements(payload<PackedInt64Array>());
		case PACKED_FLOAT32_ARRAY: return array_of_elements(payload<PackedFloat32Array>());
		case PACKED_FLOAT64_ARRAY: return array_of_elements(payload<PackedFloat64Array>());
		case PACKED_STRING_ARRAY: return array_of_elements(payload<PackedStringArray>());
		case PACKED_VECTOR2_ARRAY: return array_of_elements(payload<PackedVector2Array>());
		case PACKED_VECTOR3_ARRAY: return array_of_elements(payload<PackedVector3Array>());
		case PACKED_COLOR_ARRAY: return array_of_elements(payload<PackedColorArray>());
		case PACKED_VECTOR4_ARRAY: return array_of_elements(payload<PackedVector4Array>());
		default: return Array();
	}
}

// A packed array converts from its own type (sharing the buffer until a write), or from an Array
// or another packed array element by element, each element with the engine's conversion (floats
// to ints by truncation, numbers to Strings as text, a Vector2 to a Vector3 with z = 0, anything
// a Color cannot take to the default Color); anything else gives an empty one.
#define GODOT_STAND_IN_PACKED_CONVERSION(m_class, m_type) \
	Variant::operator m_class() const { \
		GODOT_STAND_IN_ENGINE_CALL(VARIANT); \
		if (type == m_type) { \
			return payload<m_class>(); \
		} \
		return type == ARRAY || is_packed_array(type) ? packed_of_elements<m_class>(operator Array()) : m_class(); \
	}

GODOT_STAND_IN_PACKED_CONVERSION(PackedByteArray, PACKED_BYTE_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedInt32Array, PACKED_INT32_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedInt64Array, PACKED_INT64_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedFloat32Array, PACKED_FLOAT32_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedFloat64Array, PACKED_FLOAT64_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedStringArray, PACKED_STRING_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedVector2Array, PACKED_VECTOR2_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedVector3Array, PACKED_VECTOR3_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedColorArray, PACKED_COLOR_ARRAY)
GODOT_STAND_IN_PACKED_CONVERSION(PackedVector4Array, PACKED_VECTOR4_ARRAY)

#undef GODOT_STAND_IN_PACKED_CONVERSION

// The engine's booleanize: false exactly for the zero of each type. Zero means Color(0, 0, 0, 1),
// the identity Basis, Transform3D and Projection, an empty container, name or path, a null Signal
// (no object, no name) and a null or freed object; a NaN is not zero.
bool Variant::booleanize() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	switch (type) {
		case NIL: return false;
		case BOOL: return _data._bool;
		case INT: return _data._int != 0;
		case FLOAT: return _data._float != 0.0;
		case OBJECT: return get_validated_object() != nullptr;
		case STRING: return !payload<String>().is_empty();
		case STRING_NAME: return !payload<StringName>().is_empty();
		case DICTIONARY: return !payload<Dictionary>().is_empty();
		case ARRAY: return !payload<Array>().is_empty();
		default: {
			bool is_zero = true;
			visit_payload_type(type, [&](auto *p_tag) {
				using T = Stored<decltype(p_tag)>;
				if constexpr (requires(const T &p_value) { p_value.is_empty(); }) {
					is_zero = payload<T>().is_empty();
				} else {
					is_zero = payload<T>() == T();
				}
			});
			return !is_zero;
		}
	}
}

// gc's ==: both types asked (two calls), then for one type the engine's own equality, evaluated
// into a nil result Variant and converted to bool (two calls, and two for the result's lifetime).
bool Variant::operator==(const Variant &p_other) const {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::VARIANT, 2);
	if (type != p_other.type) {
		return false;
	}
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME, 2);
	const stand_in::crossing::EngineCall evaluation(stand_in::EngineCallKind::VARIANT, 2);
	switch (type) {
		case NIL: return true;
		case BOOL: return _data._bool == p_other._data._bool;
		case INT: return _data._int == p_other._data._int;
		case FLOAT: return _data._float == p_other._data._float;
		case OBJECT: return get_validated_object() == p_other.get_validated_object();
		default: {
			bool equal = false;
			visit_payload_type(type, [&](auto *p_tag) {
				using T = Stored<decltype(p_tag)>;
				equal = payload<T>() == p_other.payload<T>();
			});
			return equal;
		}
	}
}

Variant variant_internal::copied_element(const Variant &p_element, bool p_deep) {
	if (p_deep && p_element.get_type() == Variant::ARRAY) {
		return Array(p_element).duplicate(true);
	}
	if (p_deep && p_element.get_type() == Variant::DICTIONARY) {
		return Dictionary(p_element).duplicate(true);
	}
	return p_element;
}

Variant variant_internal::zero_of(Variant::Type p_type) {
	Variant zero;
	switch (p_type) {
		case Variant::BOOL: return false;
		case Variant::INT: return int64_t(0);
		case Variant::FLOAT: return 0.0;
		case Variant::OBJECT: return static_cast<const Object *>(nullptr);
		default:
			visit_payload_type(p_type, [&](auto *p_tag) {
				zero = Variant(Stored<decltype(p_tag)>());
			});
			return zero;
	}
}

} // namespace godot
