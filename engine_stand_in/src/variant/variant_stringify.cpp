// Variant as text, in the engine's formats ("5", "<null>", "(1.0, 2.0)", "[1, \"a\"]", ...).

#include "godot_cpp/variant/variant.hpp"
#include <stand_in/engine_calls.hpp>

#include "stand_in/engine_log.hpp"
#include "variant_internal.hpp"

namespace godot {

namespace {

// Turns a Variant into text. Variant::stringify switches on the stored type: math values go to the
// text_of overloads, which build on each other from single numbers up to transforms, while
// objects, callables and signals have helpers of their own. Containers go to list_text or
// dictionary_text, which pass their entries to element_text, and that calls stringify again, so
// nested containers are followed by recursion. The recursion count handed along this loop is what
// stops it for a container that holds itself.
String text_of(real_t p_value) { return String::num_real(p_value, true); }
String text_of(const Vector2 &p_v) { return "(" + text_of(p_v.x) + ", " + text_of(p_v.y) + ")"; }
// Whole components go through itos and not the real_t overload, so Vector2i(1, 2) reads (1, 2)
// while Vector2(1, 2) reads (1.0, 2.0).
String text_of(const Vector2i &p_v) { return "(" + itos(p_v.x) + ", " + itos(p_v.y) + ")"; }
String text_of(const Vector3 &p_v) { return "(" + text_of(p_v.x) + ", " + text_of(p_v.y) + ", " + text_of(p_v.z) + ")"; }
String text_of(const Vector3i &p_v) { return "(" + itos(p_v.x) + ", " + itos(p_v.y) + ", " + itos(p_v.z) + ")"; }
String text_of(const Vector4 &p_v) {
	return "(" + text_of(p_v.x) + ", " + text_of(p_v.y) + ", " + text_of(p_v.z) + ", " + text_of(p_v.w) + ")";
}
String text_of(const Vector4i &p_v) {
	return "(" + itos(p_v.x) + ", " + itos(p_v.y) + ", " + itos(p_v.z) + ", " + itos(p_v.w) + ")";
}
String text_of(const Rect2 &p_r) { return "[P: " + text_of(p_r.position) + ", S: " + text_of(p_r.size) + "]"; }
String text_of(const Rect2i &p_r) { return "[P: " + text_of(p_r.position) + ", S: " + text_of(p_r.size) + "]"; }
// The third column is the translation, hence O for origin: the identity reads [X: (1.0, 0.0), Y:
// (0.0, 1.0), O: (0.0, 0.0)].
String text_of(const Transform2D &p_t) {
	return "[X: " + text_of(p_t.columns[0]) + ", Y: " + text_of(p_t.columns[1]) + ", O: " + text_of(p_t.columns[2]) + "]";
}
String text_of(const Quaternion &p_q) {
	return "(" + text_of(p_q.x) + ", " + text_of(p_q.y) + ", " + text_of(p_q.z) + ", " + text_of(p_q.w) + ")";
}
// The false flag leaves out the trailing .0 that text_of keeps, so a distance of 2 reads "D: 2"
// next to a normal of (0.0, 1.0, 0.0).
String text_of(const Plane &p_p) { return "[N: " + text_of(p_p.normal) + ", D: " + String::num_real(p_p.d, false) + "]"; }
String text_of(const AABB &p_b) { return "[P: " + text_of(p_b.position) + ", S: " + text_of(p_b.size) + "]"; }
// A Basis stores rows, so the axes have to be fetched with get_column; printing the stored rows
// would give the transposed matrix.
String text_of(const Basis &p_b) {
	return "[X: " + text_of(p_b.get_column(0)) + ", Y: " + text_of(p_b.get_column(1)) + ", Z: " + text_of(p_b.get_column(2)) + "]";
}
String text_of(const Transform3D &p_t) {
	const Basis &b = p_t.basis;
	// The columns are written out again rather than through text_of(b), which would close its
	// bracket before the origin.
	return "[X: " + text_of(b.get_column(0)) + ", Y: " + text_of(b.get_column(1)) + ", Z: " + text_of(b.get_column(2)) +
			", O: " + text_of(p_t.origin) + "]";
}
String text_of(const Projection &p_p) {
	return "[X: " + text_of(p_p.columns[0]) + ", Y: " + text_of(p_p.columns[1]) + ", Z: " + text_of(p_p.columns[2]) +
			", W: " + text_of(p_p.columns[3]) + "]";
}
String text_of(const Color &p_c) {
	// Channels are cut to four decimals, so a third reads 0.3333.
	return "(" + String::num(p_c.r, 4) + ", " + String::num(p_c.g, 4) + ", " + String::num(p_c.b, 4) + ", " + String::num(p_c.a, 4) + ")";
}

// An element inside a container: texts are quoted so that "1" and 1 read differently.
String element_text(const Variant &p_value, int p_recursion_count) {
	// stringify drops the type: a String, a StringName and a NodePath holding a all come back as a
	// bare a. The switch puts the difference back as "a", &"a" and ^"a".
	const String text = p_value.stringify(p_recursion_count);
	switch (p_value.get_type()) {
		// Escaping comes before quoting, so a quote mark inside the text cannot end it early. In
		// the other order the outer marks would be escaped as well.
		case Variant::STRING: return text.c_escape().quote();
		case Variant::STRING_NAME: return "&" + text.c_escape().quote();
		case Variant::NODE_PATH: return "^" + text.c_escape().quote();
		default: return text;
	}
}

// Serves Array and the packed arrays alike, since it needs just size() and indexing. An empty list
// gives [].
template <typename List>
String list_text(const List &p_list, int p_recursion_count) {
	String text = "[";
	for (int64_t i = 0; i < p_list.size(); i++) {
		// Wrapping the element in a Variant lets a packed byte or Vector2 take the same path as an
		// Array element. The separator goes in front of all but the first, so none trails.
		text += (i > 0 ? ", " : "") + element_text(Variant(p_list[i]), p_recursion_count);
	}
	return text + "]";
}

String dictionary_text(const Dictionary &p_dictionary, int p_recursion_count) {
	// Without this case the two halves below would join to "{  }" with two spaces inside.
	if (p_dictionary.is_empty()) {
		return "{}";
	}
	const Array keys = p_dictionary.keys();
	String text = "{ ";
	for (int64_t i = 0; i < keys.size(); i++) {
		// Key and value get the same count because they lie at the same depth. Both are quoted by
		// type, so the text key 1 and the number key 1 stay distinct.
		text += (i > 0 ? ", " : "") + element_text(keys[i], p_recursion_count) + ": " +
				element_text(p_dictionary.get(keys[i], Variant()), p_recursion_count);
	}
	return text + " }";
}

String object_text(Object *p_object, uint64_t p_id) {
	if (p_object == nullptr) {
		return "<null>";
	}
	// The stored pointer can outlive its object, so the id is looked up before the pointer is
	// handed to class_of.
	if (variant_internal::live_instance(p_id) == nullptr) {
		return "<Freed Object>";
	}
	// itos takes a signed number, so an id with its top bit set prints as negative.
	return "<" + variant_internal::class_of(p_object) + "#" + itos(int64_t(p_id)) + ">";
}

String signal_text(const Signal &p_signal) {
	Object *target = p_signal.get_object();
	// Without a target the class part becomes null: a signal named hit then reads
	// null::[signal]hit.
	return (target ? variant_internal::class_of(target) : String("null")) + "::[signal]" + String(p_signal.get_name());
}

String callable_text(const Callable &p_callable) {
	Object *target = p_callable.get_object();
	return (target ? variant_internal::class_of(target) : String("null")) + "::" + String(p_callable.get_method());
}

} // namespace

Variant::operator String() const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	return stringify();
}

// p_recursion_count tells how many containers enclose this value. The first switch returns for the
// types without elements, so what gets past it is handled as a container.
String Variant::stringify(int p_recursion_count) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(VARIANT);
	switch (type) {
		case NIL: return "<null>";
		case BOOL: return _data._bool ? "true" : "false";
		case INT: return itos(_data._int);
		case FLOAT: return String::num_real(_data._float, true);
		// Text comes back bare here; quotes are added by element_text, so they show up inside
		// containers and not around a lone string.
		case STRING: return payload<String>();
		case STRING_NAME: return String(payload<StringName>());
		case NODE_PATH: return String(payload<NodePath>());
		case VECTOR2: return text_of(payload<Vector2>());
		case VECTOR2I: return text_of(payload<Vector2i>());
		case VECTOR3: return text_of(payload<Vector3>());
		case VECTOR3I: return text_of(payload<Vector3i>());
		case VECTOR4: return text_of(payload<Vector4>());
		case VECTOR4I: return text_of(payload<Vector4i>());
		case RECT2: return text_of(payload<Rect2>());
		case RECT2I: return text_of(payload<Rect2i>());
		case TRANSFORM2D: return text_of(payload<Transform2D>());
		case QUATERNION: return text_of(payload<Quaternion>());
		case PLANE: return text_of(payload<Plane>());
		// The type needs its namespace because inside Variant the plain name AABB means the
		// enumerator. RID below is the same case.
		case AABB: return text_of(payload<godot::AABB>());
		case BASIS: return text_of(payload<Basis>());
		case TRANSFORM3D: return text_of(payload<Transform3D>());
		case PROJECTION: return text_of(payload<Projection>());
		case COLOR: return text_of(payload<Color>());
		case OBJECT: return object_text(_data._object.object, _data._object.id);
		case CALLABLE: return callable_text(payload<Callable>());
		case SIGNAL: return signal_text(payload<Signal>());
		case RID: return "RID(" + itos(payload<godot::RID>().get_id()) + ")";
		default: break;
	}
	// The check comes after the plain types, so a number at the deepest level still prints.
	// Containers at counts 0 to MAX_RECURSION are written out and one nested deeper is cut short;
	// without the limit, an array holding itself would recurse until the stack ran out.
	if (p_recursion_count > variant_internal::MAX_RECURSION) {
		stand_in::print_engine_message("Maximum recursion reached while converting a container to text.", false);
		return type == DICTIONARY ? "{ ... }" : "[...]";
	}
	// Grows once per container level, not per element: in [[1]] the outer array runs at 0, the
	// inner one at 1 and the number at 2.
	const int depth = p_recursion_count + 1;
	switch (type) {
		case DICTIONARY: return dictionary_text(payload<Dictionary>(), depth);
		case ARRAY: return list_text(payload<Array>(), depth);
		case PACKED_BYTE_ARRAY: return list_text(payload<PackedByteArray>(), depth);
		case PACKED_INT32_ARRAY: return list_text(payload<PackedInt32Array>(), depth);
		case PACKED_INT64_ARRAY: return list_text(payload<PackedInt64Array>(), depth);
		case PACKED_FLOAT32_ARRAY: return list_text(payload<PackedFloat32Array>(), depth);
		case PACKED_FLOAT64_ARRAY: return list_text(payload<PackedFloat64Array>(), depth);
		case PACKED_STRING_ARRAY: return list_text(payload<PackedStringArray>(), depth);
		case PACKED_VECTOR2_ARRAY: return list_text(payload<PackedVector2Array>(), depth);
		case PACKED_VECTOR3_ARRAY: return list_text(payload<PackedVector3Array>(), depth);
		case PACKED_COLOR_ARRAY: return list_text(payload<PackedColorArray>(), depth);
		case PACKED_VECTOR4_ARRAY: return list_text(payload<PackedVector4Array>(), depth);
		// A type with no case in either switch shows its name in brackets instead of an empty
		// text.
		default: return "[" + get_type_name(type) + "]";
	}
}

} // namespace godot
