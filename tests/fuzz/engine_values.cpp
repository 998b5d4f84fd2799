/*
 * Turns the session's bytes into engine values. any() draws a type and of_type() builds it from
 * the scalar makers integer(), real() and text(); the container makers call back into these two
 * with a depth one lower, which ends the nesting. Objects are not created here but picked from the
 * pool, which the maker holds by reference and which must outlive it, as must the byte source.
 * Choices come from that one source, so adding, removing or reordering a draw changes what the
 * same input produces from that point on.
 */
#include "engine_values.hpp"

#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/callable.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/node_path.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/packed_color_array.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/packed_float64_array.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/packed_int64_array.hpp>
#include <godot_cpp/variant/packed_string_array.hpp>
#include <godot_cpp/variant/packed_vector2_array.hpp>
#include <godot_cpp/variant/packed_vector3_array.hpp>
#include <godot_cpp/variant/packed_vector4_array.hpp>
#include <godot_cpp/variant/plane.hpp>
#include <godot_cpp/variant/projection.hpp>
#include <godot_cpp/variant/quaternion.hpp>
#include <godot_cpp/variant/rect2.hpp>
#include <godot_cpp/variant/rect2i.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/signal.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/transform2d.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>
#include <godot_cpp/variant/vector3i.hpp>
#include <godot_cpp/variant/vector4.hpp>
#include <godot_cpp/variant/vector4i.hpp>

#include <cmath>
#include <cstring>
#include <limits>

using namespace godot;

namespace fuzz {

namespace {

// Many entries sit on both sides of a limit, such as 65535, 65536 and 65537. The integer vectors
// and Rect2i cast them to 32 bits, where 2147483648 turns into -2147483648 and 4294967296 into 0.
const int64_t EDGE_INTEGERS[] = { 0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 70, 127, 128, 255, 256, 1000,
	2000, 4095, 4096, 4097, 65535, 65536, 65537, 1048576, 1048577, 2147483647, -2147483648LL, 2147483648LL, 4294967296LL,
	std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), -8, -65536, -1048577 };

// Several entries change when single() narrows them to float: 1e-45 rounds to the smallest
// subnormal float, 1e-320 becomes 0, and 3.5e38 lies just above the largest float and becomes
// infinity. As a double, 9.3e18 is finite but already too large for an int64_t.
const double EDGE_REALS[] = { 0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0.2, 0.25, 2.0, 3.0, 8.0, 7.999999, 8.000001, 1e-7, 1e-30, 1e-45, 1e-320,
	3.4028234663852886e38, 3.5e38, 1e39, -1e39, 65536.0, 1048576.0, 2147483648.0, 9.3e18, 1e300,
	std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), std::numeric_limits<double>::infinity(),
	-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN() };

// text() decodes these as UTF-8, so the two bytes after the x in "x\xc3\xa9" make one character.
const char *const EDGE_TEXTS[] = { "", "a", "PARTICLE", "PARTICLE_FIRE", "particle", "opaque", "alpha", "C:/accounts", "C:\\accounts",
	"C:/../accounts", "res://accounts", "user://accounts", "accounts",
	".accounts.lock", "policy.journal", "..", "x\xc3\xa9", "$argon2id$v=19$m=65536,t=2,p=1$", "mirn_", "ostrel_recipe_base" };

} // namespace

// Mixes listed edges, small numbers from -64 (byte 0) to 191 (byte 255), signed 16-bit numbers and
// full 64-bit patterns, because uniform 64-bit numbers alone would hardly ever be a usable index
// or count.
int64_t ValueMaker::integer() {
	switch (bytes.below(4)) {
		case 0:
			return bytes.pick(EDGE_INTEGERS);
		case 1:
			return int64_t(bytes.byte()) - 64;
		case 2:
			// The int16_t cast comes first so that the upper half turns negative: 0xFFFF gives -1,
			// not 65535.
			return int64_t(int16_t(bytes.bits(2)));
		default:
			return int64_t(bytes.bits(8));
	}
}

// The two middle cases give eighths from -16 to 15.875 and sixty-fourths from -512 to just under
// 512. A float holds all of these exactly, so single() loses nothing on them.
double ValueMaker::real() {
	switch (bytes.below(4)) {
		case 0:
			return bytes.pick(EDGE_REALS);
		case 1:
			return (double(bytes.byte()) - 128.0) / 8.0;
		case 2:
			return (double(int16_t(bytes.bits(2)))) / 64.0;
		default: {
			// The eight bytes become the bit pattern of the double, which can yield subnormals,
			// infinities and NaNs with any payload. memcpy does this without the undefined
			// behaviour of reading through a cast pointer.
			const uint64_t raw = bytes.bits(8);
			double value;
			std::memcpy(&value, &raw, sizeof value);
			return value;
		}
	}
}

// Two of the four cases take a library word, since a made-up text would hardly ever match a key or
// name that the libraries look up.
String ValueMaker::text() {
	switch (bytes.below(4)) {
		case 0: {
			String edge = String::utf8(bytes.pick(EDGE_TEXTS));
			if (bytes.chance(32)) {
				// Windows would end a name at U+0000. The engine's decoders never yield it, but a
				// String can hold it: the stand-in builds it from code points.
				edge = String(edge.code_points() + char32_t(0) + U"x");
			}
			return edge;
		}
		case 1:
		case 2: {
			const std::vector<String> &words = library_words();
			// The empty test keeps below() from being asked for an index into an empty list.
			return words.empty() ? String() : words[bytes.below(words.size())];
		}
		default: {
			// Letters and digits only: a made-up text never names a real folder outside the tests.
			String made;
			const size_t length = bytes.below(12);
			for (size_t i = 0; i < length; i++) {
				// In a char32_t literal each character is one element, the emoji included: 26
				// letters, the underscore, ten digits, the dot and three characters beyond ASCII
				// make 41. The bound must follow the literal: a smaller one leaves out the last
				// characters, and 42 would reach the terminating zero.
				const char32_t c = U"abcdefghijklmnopqrstuvwxyz_0123456789.\u00e9\u4e2d\U0001F600"[bytes.below(41)];
				made += c;
			}
			return made;
		}
	}
}

// Gives the key as a StringName or a String, the two forms in which a script can write it.
Variant ValueMaker::key() {
	const String name = text();
	return bytes.chance(64) ? Variant(StringName(name)) : Variant(name);
}

// A path of up to three node names and two property names, absolute or not. The names hold no
// ':' and no U+0000, and the property names are never empty: the engine reports such a text as an
// invalid path, and a script cannot make one.
NodePath ValueMaker::node_path_value() {
	// Removing characters can leave a name empty. A slash stays in, so "C:/accounts" becomes
	// "C/accounts".
	const auto name = [&] { return text().replace(":", "").replace(String(std::u32string(1, char32_t(0))), ""); };
	String path = bytes.chance(64) ? "/" : "";
	const size_t names = bytes.below(4);
	for (size_t i = 0; i < names; i++) {
		path += (i > 0 ? "/" : "") + name();
	}
	const size_t subnames = bytes.below(3);
	for (size_t i = 0; i < subnames; i++) {
		const String subname = name();
		// With a leading slash, the names a and b and one empty property text, the path becomes
		// "/a/b:x".
		path += ":" + (subname.is_empty() ? String("x") : subname);
	}
	return NodePath(path);
}

// A signal of a live object of the pool (a null object would be the engine's error), or none.
Signal ValueMaker::signal_value() {
	const Variant holder = live_object_or_null();
	Object *object = holder.get_validated_object();
	// The signal's name is drawn only when there is an object to carry it.
	return object != nullptr ? Signal(object, StringName(text())) : Signal();
}

// A method of a live object of the pool, or the null Callable (the engine refuses to make one
// of no object or no method).
Callable ValueMaker::callable_value() {
	const Variant holder = live_object_or_null();
	Object *object = holder.get_validated_object();
	// Drawn before the object is tested, because an empty text also leads to the null Callable.
	const String method = text();
	return object != nullptr && !method.is_empty() ? Callable(object, StringName(method)) : Callable();
}

Variant ValueMaker::live_object_or_null() {
	const size_t count = pool.engine_objects.size() + pool.extension_objects.size();
	// The count is tested first, so an empty pool draws no byte here and below() never gets zero.
	if (count == 0 || bytes.chance(24)) {
		return Variant(static_cast<Object *>(nullptr));
	}
	// One index runs over both lists, engine objects first: with 3 engine and 2 extension objects,
	// 4 means extension_objects[1].
	const size_t chosen = bytes.below(count);
	const Variant &object = chosen < pool.engine_objects.size() ? pool.engine_objects[chosen] : pool.extension_objects[chosen - pool.engine_objects.size()];
	// A call may have freed a node of the pool.
	return object.get_validated_object() != nullptr ? object : Variant(static_cast<Object *>(nullptr));
}

// The only maker that hands out entries of the freed list; any() uses it, while typed parameters
// go through of_type() and get live objects or null.
Variant ValueMaker::object_value(bool p_nested) {
	if (!pool.freed.empty() && bytes.chance(32)) {
		return pool.freed[bytes.below(pool.freed.size())];
	}
	// A value bound for a container is taken from the engine objects alone, which keeps to the
	// rule stated at ObjectPool. With none there, the result is nil and not a null object.
	if (p_nested) {
		return pool.engine_objects.empty() ? Variant() : pool.engine_objects[bytes.below(pool.engine_objects.size())];
	}
	return live_object_or_null();
}

// Element types a typed container is made with: each one of_type() builds.
const Variant::Type TYPED_ELEMENTS[] = { Variant::INT, Variant::FLOAT, Variant::STRING, Variant::STRING_NAME, Variant::BOOL, Variant::VECTOR3,
	Variant::COLOR, Variant::DICTIONARY, Variant::ARRAY, Variant::PACKED_INT32_ARRAY };

// Fills the array with elements one level shallower. The steps are ordered: type, elements, then
// the read-only mark.
Variant ValueMaker::array_value(int p_depth) {
	Array array;
	// A script's typed Array holds only its element type; a const one refuses every write.
	const bool typed = bytes.chance(24);
	const Variant::Type element = typed ? bytes.pick(TYPED_ELEMENTS) : Variant::NIL;
	if (typed) {
		// The engine accepts a type only while the array is empty, so this comes before the first
		// append.
		array.set_typed(element, StringName(), Variant());
	}
	const size_t length = bytes.chance(16) ? bytes.below(64) : bytes.below(8);
	for (size_t i = 0; i < length; i++) {
		// A typed array needs values of exactly its element type, so it goes to of_type(). any()
		// is told that the value is nested, so its object draws pass over the extension list; the
		// typed branch needs no such flag because TYPED_ELEMENTS has no OBJECT.
		array.append(typed ? of_type(element, p_depth - 1) : any(p_depth - 1, true));
	}
	// Marked only after the loop, as the appends above would otherwise be refused.
	if (bytes.chance(24)) {
		array.make_read_only();
	}
	return array;
}

Variant ValueMaker::dictionary_value(int p_depth) {
	Dictionary dictionary;
	// A script's typed Dictionary, typed in its values. (A key type that differs from the one a
	// record's keys have is the script's own error, which the engine reports at every lookup.)
	const bool typed = bytes.chance(24);
	const Variant::Type value_type = typed ? bytes.pick(TYPED_ELEMENTS) : Variant::NIL;
	if (typed) {
		// NIL as the key type leaves the keys untyped, so key() may go on mixing String and
		// StringName.
		dictionary.set_typed(Variant::NIL, StringName(), Variant(), value_type, StringName(), Variant());
	}
	const size_t length = bytes.below(10);
	for (size_t i = 0; i < length; i++) {
		// A key drawn twice overwrites the earlier entry, so the dictionary can end up smaller
		// than length. The right side of an assignment is evaluated first, so the value's bytes
		// are drawn before the key's.
		dictionary[key()] = typed ? of_type(value_type, p_depth - 1) : any(p_depth - 1, true);
	}
	if (bytes.chance(24)) {
		dictionary.make_read_only();
	}
	return dictionary;
}

// Builds a packed array by calling the given member once per element, for example single() for
// PackedFloat32Array. Vectors and colours are made by lambdas inside of_type(), which cannot be
// passed as member pointers, so their loops are written out there.
template <typename Packed, typename Element>
Variant ValueMaker::packed_value(Element (ValueMaker::*p_element)()) {
	Packed packed;
	const size_t length = bytes.chance(16) ? bytes.below(300) : bytes.below(12);
	for (size_t i = 0; i < length; i++) {
		packed.push_back((this->*p_element)());
	}
	return packed;
}

// Either reuses the answer of an earlier call, which lets the output of one method become the
// input of another, or draws a type and builds a new value.
Variant ValueMaker::any(int p_depth, bool p_nested) {
	if (!pool.results.empty() && bytes.chance(24)) {
		const Variant &result = pool.results[bytes.below(pool.results.size())];
		// An object result may be an extension instance, so it is not put into a container; a new
		// value is made instead.
		if (!p_nested || result.get_type() != Variant::OBJECT) {
			return result;
		}
	}
	Variant::Type type = Variant::Type(bytes.below(Variant::VARIANT_MAX));
	// Ends the nesting. From the default depth of 2, an array asks for elements at depth 1, an
	// array among those asks at depth 0, and there a drawn container type becomes an integer.
	if (p_depth <= 0 && (type == Variant::ARRAY || type == Variant::DICTIONARY)) {
		type = Variant::INT;
	}
	// of_type() knows neither freed objects nor p_nested, so objects take their own way.
	if (type == Variant::OBJECT) {
		return object_value(p_nested);
	}
	return of_type(type, p_depth);
}

// Builds one value of exactly the requested type, as typed parameters and typed containers need.
// Its object case can still answer null.
Variant ValueMaker::of_type(Variant::Type p_type, int p_depth) {
	const auto vector2 = [&] { return Vector2(single(), single()); };
	const auto vector3 = [&] { return Vector3(single(), single(), single()); };
	const auto vector4 = [&] { return Vector4(single(), single(), single(), single()); };
	const auto color = [&] { return Color(single(), single(), single(), single()); };
	const auto word = [&] { return text(); };
	switch (p_type) {
		case Variant::BOOL:
			return bytes.chance(128);
		case Variant::INT:
			return integer();
		case Variant::FLOAT:
			return real();
		case Variant::STRING:
			return text();
		case Variant::STRING_NAME:
			return StringName(text());
		case Variant::VECTOR2:
			return vector2();
		case Variant::VECTOR2I:
			return Vector2i(int32_t(integer()), int32_t(integer()));
		case Variant::VECTOR3:
			return vector3();
		case Variant::VECTOR3I:
			return Vector3i(int32_t(integer()), int32_t(integer()), int32_t(integer()));
		case Variant::VECTOR4:
			return vector4();
		case Variant::VECTOR4I:
			return Vector4i(int32_t(integer()), int32_t(integer()), int32_t(integer()), int32_t(integer()));
		case Variant::RECT2:
			return Rect2(vector2(), vector2());
		case Variant::RECT2I:
			return Rect2i(int32_t(integer()), int32_t(integer()), int32_t(integer()), int32_t(integer()));
		case Variant::TRANSFORM2D:
			return Transform2D(vector2(), vector2(), vector2());
		case Variant::QUATERNION:
			return Quaternion(single(), single(), single(), single());
		case Variant::PLANE:
			return Plane(vector3(), single());
		case Variant::AABB:
			return godot::AABB(vector3(), vector3());
		case Variant::BASIS:
			return Basis(vector3(), vector3(), vector3());
		case Variant::TRANSFORM3D:
			return Transform3D(Basis(vector3(), vector3(), vector3()), vector3());
		case Variant::PROJECTION:
			return Projection(vector4(), vector4(), vector4(), vector4());
		case Variant::NODE_PATH:
			return node_path_value();
		case Variant::SIGNAL:
			return signal_value();
		case Variant::CALLABLE:
			return callable_value();
		case Variant::RID:
			// The id is arbitrary and need not belong to any resource; a negative integer wraps,
			// so -1 becomes the largest 64-bit id.
			return godot::RID(uint64_t(integer()));
		case Variant::COLOR:
			return color();
		case Variant::OBJECT:
			return live_object_or_null();
		case Variant::DICTIONARY:
			// At depth 0 a typed request must still be met with its own type, so it gets an empty
			// container where any() would switch to an integer.
			return p_depth > 0 ? dictionary_value(p_depth) : Variant(Dictionary());
		case Variant::ARRAY:
			return p_depth > 0 ? array_value(p_depth) : Variant(Array());
		case Variant::PACKED_BYTE_ARRAY: {
			PackedByteArray packed;
			const size_t length = bytes.chance(16) ? bytes.below(2048) : bytes.below(40);
			for (size_t i = 0; i < length; i++) {
				packed.push_back(bytes.byte());
			}
			return packed;
		}
		case Variant::PACKED_INT32_ARRAY: {
			PackedInt32Array packed;
			const size_t length = bytes.chance(16) ? bytes.below(300) : bytes.below(12);
			for (size_t i = 0; i < length; i++) {
				// The first branch gives -2 to 253, so plausible indices and small negative
				// numbers appear beside the full range of integer(), which is cut to 32 bits.
				packed.push_back(int32_t(bytes.chance(200) ? int64_t(bytes.byte()) - 2 : integer()));
			}
			return packed;
		}
		case Variant::PACKED_INT64_ARRAY:
			return packed_value<PackedInt64Array>(&ValueMaker::integer);
		case Variant::PACKED_FLOAT32_ARRAY:
			return packed_value<PackedFloat32Array>(&ValueMaker::single);
		case Variant::PACKED_FLOAT64_ARRAY:
			return packed_value<PackedFloat64Array>(&ValueMaker::real);
		case Variant::PACKED_STRING_ARRAY: {
			PackedStringArray packed;
			const size_t length = bytes.below(8);
			for (size_t i = 0; i < length; i++) {
				packed.push_back(word());
			}
			return packed;
		}
		case Variant::PACKED_VECTOR2_ARRAY: {
			PackedVector2Array packed;
			const size_t length = bytes.chance(16) ? bytes.below(300) : bytes.below(12);
			for (size_t i = 0; i < length; i++) {
				packed.push_back(vector2());
			}
			return packed;
		}
		case Variant::PACKED_VECTOR3_ARRAY: {
			PackedVector3Array packed;
			const size_t length = bytes.chance(16) ? bytes.below(300) : bytes.below(12);
			for (size_t i = 0; i < length; i++) {
				packed.push_back(vector3());
			}
			return packed;
		}
		case Variant::PACKED_COLOR_ARRAY: {
			PackedColorArray packed;
			const size_t length = bytes.below(12);
			for (size_t i = 0; i < length; i++) {
				packed.push_back(color());
			}
			return packed;
		}
		case Variant::PACKED_VECTOR4_ARRAY: {
			PackedVector4Array packed;
			const size_t length = bytes.below(12);
			for (size_t i = 0; i < length; i++) {
				packed.push_back(Vector4(single(), single(), single(), single()));
			}
			return packed;
		}
		// NIL ends here, which any() can draw like the other types.
		default:
			return Variant();
	}
}

} // namespace fuzz
