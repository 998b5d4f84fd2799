#include "godot_cpp/variant/variant.hpp"

#include "stand_in/engine_log.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace godot;

namespace {

// The double goes into a Variant as a plain FLOAT or into a 64-bit packed array; the float below
// it goes into vector, colour and plane components and 32-bit packed arrays.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const float NaNf = std::numeric_limits<float>::quiet_NaN();

// The UTF-8 buffer is a temporary that lives until the return expression ends, so it is copied
// into a std::string before it goes away.
std::string text(const Variant &p_value) {
	return p_value.stringify().utf8().get_data();
}

// Each call builds a new Array. Two calls with the same elements therefore never share storage,
// and comparing their results has to look at the elements instead of stopping at identity.
Array array_of(std::initializer_list<Variant> p_elements) {
	Array array;
	for (const Variant &element : p_elements) {
		array.append(element);
	}
	return array;
}

// The expected numbers are literals because library and engine exchange types by number. The
// checked entries are spread out so that a type missing or added between them shows up: one
// missing between STRING and VECTOR3 would turn 9 into 8.
TEST(VariantTest, TypeNumbersAreGodots) {
	EXPECT_EQ(int(Variant::NIL), 0);
	EXPECT_EQ(int(Variant::STRING), 4);
	EXPECT_EQ(int(Variant::VECTOR3), 9);
	EXPECT_EQ(int(Variant::PLANE), 14);
	EXPECT_EQ(int(Variant::AABB), 16);
	EXPECT_EQ(int(Variant::TRANSFORM3D), 18);
	EXPECT_EQ(int(Variant::COLOR), 20);
	EXPECT_EQ(int(Variant::OBJECT), 24);
	EXPECT_EQ(int(Variant::DICTIONARY), 27);
	EXPECT_EQ(int(Variant::PACKED_BYTE_ARRAY), 29);
	EXPECT_EQ(int(Variant::PACKED_VECTOR3_ARRAY), 36);
	EXPECT_EQ(int(Variant::PACKED_VECTOR4_ARRAY), 38);
}

// A bare nullptr gives NIL, but a null Object pointer stays an OBJECT, hence the static_cast.
// Integers of either sign and width become INT, and String and StringName remain separate types.
TEST(VariantTest, EachConstructorGivesItsType) {
	const std::vector<std::pair<Variant, Variant::Type>> cases = {
		{ Variant(), Variant::NIL },
		{ Variant(nullptr), Variant::NIL },
		{ Variant(true), Variant::BOOL },
		{ Variant(int32_t(-1)), Variant::INT },
		{ Variant(uint64_t(1) << 63), Variant::INT },
		{ Variant(2.5f), Variant::FLOAT },
		{ Variant("a"), Variant::STRING },
		{ Variant(String("a")), Variant::STRING },
		{ Variant(StringName("a")), Variant::STRING_NAME },
		{ Variant(Vector2()), Variant::VECTOR2 },
		{ Variant(Vector2i()), Variant::VECTOR2I },
		{ Variant(Vector3()), Variant::VECTOR3 },
		{ Variant(Vector3i()), Variant::VECTOR3I },
		{ Variant(Vector4()), Variant::VECTOR4 },
		{ Variant(Plane()), Variant::PLANE },
		{ Variant(AABB()), Variant::AABB },
		{ Variant(Basis()), Variant::BASIS },
		{ Variant(Transform3D()), Variant::TRANSFORM3D },
		{ Variant(Color()), Variant::COLOR },
		{ Variant(static_cast<Object *>(nullptr)), Variant::OBJECT },
		{ Variant(Dictionary()), Variant::DICTIONARY },
		{ Variant(Array()), Variant::ARRAY },
		{ Variant(PackedByteArray()), Variant::PACKED_BYTE_ARRAY },
		{ Variant(PackedInt32Array()), Variant::PACKED_INT32_ARRAY },
		{ Variant(PackedInt64Array()), Variant::PACKED_INT64_ARRAY },
		{ Variant(PackedFloat32Array()), Variant::PACKED_FLOAT32_ARRAY },
		{ Variant(PackedFloat64Array()), Variant::PACKED_FLOAT64_ARRAY },
		{ Variant(PackedStringArray()), Variant::PACKED_STRING_ARRAY },
		{ Variant(PackedVector2Array()), Variant::PACKED_VECTOR2_ARRAY },
		{ Variant(PackedVector3Array()), Variant::PACKED_VECTOR3_ARRAY },
		{ Variant(PackedColorArray()), Variant::PACKED_COLOR_ARRAY },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		// Rows have no names, so a failure reports the row's index, counted from 0.
		EXPECT_EQ(cases[i].first.get_type(), cases[i].second) << "case " << i;
	}
}

// INT is stored as a signed 64-bit number. An id with its top bit set reads as negative through
// int64_t, and casting back to uint64_t must return the same bits, or such an id would no longer
// name its object.
TEST(VariantTest, UnsignedIdKeepsItsBits) {
	const uint64_t id = (uint64_t(1) << 63) | 12345;
	const Variant value(id);
	EXPECT_EQ(int64_t(value), int64_t(id));
	EXPECT_LT(int64_t(value), 0);
	EXPECT_EQ(uint64_t(value), id);
}

// Floats truncate towards zero, and whatever does not fit gives INT64_MIN, even a large positive
// number such as 1e300. 9.2e18 is still below 2^63 (about 9.223e18) and converts normally. A
// String is read digit by digit: letters are skipped, so "a1b2" is 12, and the point ends the
// number, so "3.9" is 3. A StringName is not parsed and gives 0.
TEST(VariantTest, ToIntFollowsTheEngine) {
	const std::vector<std::pair<Variant, int64_t>> cases = {
		{ Variant(), 0 },
		{ Variant(true), 1 },
		{ Variant(7), 7 },
		{ Variant(3.9), 3 },
		{ Variant(-3.9), -3 },
		{ Variant(NaN), INT64_MIN },
		{ Variant(1e300), INT64_MIN },
		{ Variant(-1e300), INT64_MIN },
		{ Variant(9.2e18), 9200000000000000000 },
		{ Variant("a1b2"), 12 },
		{ Variant("3.9"), 3 },
		{ Variant(StringName("5")), 0 },
		{ Variant(Vector3(1, 2, 3)), 0 },
		{ Variant(static_cast<Object *>(nullptr)), 0 },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		EXPECT_EQ(int64_t(cases[i].first), cases[i].second) << "case " << i;
	}
	// 0x100000005 is 2^32 + 5; the narrower conversion keeps the low 32 bits, which leaves 5.
	EXPECT_EQ(int32_t(Variant(int64_t(0x100000005))), 5);
}

// Unlike the conversion to int, a String here is read as a full number with point and exponent, so
// "2.5e1" is 25. Text without a number, a StringName and types with no numeric meaning give 0. The
// expected values are exact in binary, so plain equality is enough.
TEST(VariantTest, ToDoubleFollowsTheEngine) {
	const std::vector<std::pair<Variant, double>> cases = {
		{ Variant(), 0.0 },
		{ Variant(true), 1.0 },
		{ Variant(-5), -5.0 },
		{ Variant(2.5), 2.5 },
		{ Variant("2.5e1"), 25.0 },
		{ Variant("x"), 0.0 },
		{ Variant(StringName("3")), 0.0 },
		{ Variant(Color(1, 1, 1, 1)), 0.0 },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		EXPECT_EQ(double(cases[i].first), cases[i].second) << "case " << i;
	}
	// The stored value is the double 0.1; converting to float rounds it to the nearest float,
	// which is what the literal 0.1f is.
	EXPECT_EQ(float(Variant(0.1)), 0.1f);
}

// A source type with no conversion to the target gives the target's default value and not an
// error: a Color read as a Vector3 is zero, and a text read as a Basis is the identity.
TEST(VariantTest, ValueConversions) {
	EXPECT_EQ(Vector3(Variant(Vector3(1, 2, 3))), Vector3(1, 2, 3));
	EXPECT_EQ(Vector3(Variant()), Vector3());
	EXPECT_EQ(Vector3(Variant(Vector3i(1, 2, 3))), Vector3(1, 2, 3));
	EXPECT_EQ(Vector3(Variant(Vector2(1, 2))), Vector3(1, 2, 0));
	EXPECT_EQ(Vector2(Variant(Vector3(1, 2, 3))), Vector2(1, 2));
	EXPECT_EQ(Vector2i(Variant(Vector2(-1.9f, 2.9f))), Vector2i(-1, 2));
	// Components convert independently. NaN and 1e10, which is above the int32 maximum of
	// 2147483647, both become INT32_MIN, while the 3 beside them survives.
	EXPECT_EQ(Vector3i(Variant(Vector3(NaNf, 1e10f, 3))), Vector3i(INT32_MIN, INT32_MIN, 3));
	EXPECT_EQ(Vector3(Variant(Color(1, 2, 3, 4))), Vector3());
	// Taking the Basis of a Transform3D drops its origin.
	EXPECT_EQ(Basis(Variant(Transform3D(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(1, 2, 3)))), Basis(2, 0, 0, 0, 2, 0, 0, 0, 2));
	EXPECT_EQ(Vector2i(Variant(Vector2i(4, -5))), Vector2i(4, -5));
	EXPECT_EQ(Basis(Variant("x")), Basis());
	EXPECT_EQ(Transform3D(Variant()), Transform3D());
	const Basis scaled(2, 0, 0, 0, 3, 0, 0, 0, 4);
	EXPECT_EQ(Transform3D(Variant(scaled)).basis, scaled);
	EXPECT_EQ(AABB(Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)))), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	EXPECT_EQ(Plane(Variant(Plane(Vector3(0, 1, 0), 2))).d, 2.0f);
	EXPECT_EQ(StringName(Variant("abc")), StringName("abc"));
	EXPECT_EQ(StringName(Variant(StringName("abc"))), StringName("abc"));
	// A number does not turn into a name: StringName is filled from the two text types, while
	// String accepts a number and gives its text.
	EXPECT_TRUE(StringName(Variant(1)).is_empty());
	EXPECT_EQ(String(Variant(StringName("abc"))), String("abc"));
}

// The engine's vector conversions: missing components 0, extra ones dropped, floats truncated to
// ints (INT32_MIN for NaN and out of range), an int reaching a Vector2i from a 3D vector through a
// float.
TEST(VariantTest, VectorsConvertAmongThemselvesAsTheEngineConvertsThem) {
	// Fractions of both signs tell truncation from rounding down: -2.5 must become -2, not -3.
	const Vector4 four(1.5f, -2.5f, 3.5f, 4.5f);
	EXPECT_EQ(Vector3(Variant(four)), Vector3(1.5f, -2.5f, 3.5f));
	EXPECT_EQ(Vector2(Variant(four)), Vector2(1.5f, -2.5f));
	EXPECT_EQ(Vector3i(Variant(four)), Vector3i(1, -2, 3));
	EXPECT_EQ(Vector2i(Variant(four)), Vector2i(1, -2));
	EXPECT_EQ(Vector4(Variant(Vector3(1, 2, 3))), Vector4(1, 2, 3, 0));
	EXPECT_EQ(Vector4(Variant(Vector2(1, 2))), Vector4(1, 2, 0, 0));
	EXPECT_EQ(Vector4(Variant(Vector3i(1, 2, 3))), Vector4(1, 2, 3, 0));
	EXPECT_EQ(Vector4(Variant(Vector2i(-1, 2))), Vector4(-1, 2, 0, 0));
	// A Color has four floats too, but it does not count as a vector here, so the result is the
	// zero vector.
	EXPECT_EQ(Vector4(Variant(Color(1, 2, 3, 4))), Vector4());
	EXPECT_EQ(Vector2i(Variant(Vector3(NaNf, 7.9f, 0))), Vector2i(INT32_MIN, 7));
	// 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold. Passing through a
	// float rounds it to 16777216, which shows that the detour is taken.
	EXPECT_EQ(Vector2i(Variant(Vector3i(16777217, 2, 3))), Vector2i(16777216, 2));
	// The opposite direction stays in integers, so the same number arrives unchanged.
	EXPECT_EQ(Vector3i(Variant(Vector2i(16777217, 2))), Vector3i(16777217, 2, 0));
}

// A packed array converts from an Array or another packed type element by element, each with the
// engine's conversion.
TEST(VariantTest, PackedArraysConvertFromOtherPackedTypesElementByElement) {
	const Variant floats = PackedFloat32Array{ 1.9f, -2.5f };
	EXPECT_EQ(PackedInt32Array(floats), (PackedInt32Array{ 1, -2 }));
	EXPECT_EQ(PackedInt64Array(floats), (PackedInt64Array{ 1, -2 }));
	// 258 is 256 + 2, and a byte keeps the low 8 bits, which leaves 2.
	EXPECT_EQ(PackedByteArray(Variant(PackedInt32Array{ 1, 258 })), (PackedByteArray{ 1, 2 }));
	EXPECT_EQ(PackedFloat64Array(Variant(PackedInt64Array{ 3 })), (PackedFloat64Array{ 3.0 }));
	EXPECT_EQ(PackedStringArray(Variant(PackedInt32Array{ 7, -1 })), (PackedStringArray{ String("7"), String("-1") }));
	EXPECT_EQ(PackedVector3Array(Variant(PackedVector2Array{ Vector2(1, 2) })), (PackedVector3Array{ Vector3(1, 2, 0) }));
	EXPECT_EQ(PackedVector2Array(Variant(PackedVector3Array{ Vector3(1, 2, 3) })), (PackedVector2Array{ Vector2(1, 2) }));
	// A float has no conversion to a colour, so each element becomes Color(), but the element
	// count is kept.
	EXPECT_EQ(PackedColorArray(floats), (PackedColorArray{ Color(), Color() }));
	EXPECT_EQ(PackedInt32Array(Variant(PackedStringArray{ String("12"), String("x") })), (PackedInt32Array{ 12, 0 }));
	// A Dictionary is neither an Array nor a packed array, so the result is empty.
	EXPECT_EQ(PackedFloat32Array(Variant(Dictionary())).size(), 0);
	// The same type shares the buffer until a write.
	const PackedFloat32Array original{ 1.0f };
	PackedFloat32Array same = Variant(original);
	// ptr() only reads. ptrw() would detach the buffer first and make the two addresses differ.
	EXPECT_EQ(same.ptr(), original.ptr());
}

// An int is RGBA8 in its low 32 bits, a text an HTML code (or a colour name, which the stand-in
// does not know: the engine's error); every other type is Color().
TEST(VariantTest, ColorConversionReadsIntsAndHtmlCodes) {
	struct Case {
		Variant value;
		Color color;
		// How many messages the engine should print during this one conversion.
		size_t prints;
	};
	// 0x336699CC splits into the bytes 51, 102, 153 and 204, which divided by 255 give 0.2, 0.4,
	// 0.6 and 0.8. In 0x1FF0000FF the bit above the low 32 is dropped, leaving opaque red. A short
	// HTML code doubles each digit, so the 8 in "0f08" becomes 0x88, and 136/255 is 8/15. Text
	// that cannot be read prints one message and gives Color(), whereas a type with no conversion
	// gives Color() silently.
	const Case cases[] = {
		{ Variant(Color(0.5f, 0, 0, 0.25f)), Color(0.5f, 0, 0, 0.25f), 0 },
		{ Variant(int64_t(0x336699CC)), Color(0.2f, 0.4f, 0.6f, 0.8f), 0 },
		{ Variant(int64_t(7)), Color(0, 0, 0, 7.0f / 255.0f), 0 },
		{ Variant(int64_t(0x1FF0000FF)), Color(1, 0, 0, 1), 0 },
		{ Variant(int64_t(-1)), Color(1, 1, 1, 1), 0 },
		{ Variant("#336699"), Color(0.2f, 0.4f, 0.6f, 1), 0 },
		{ Variant("0f08"), Color(0, 1, 0, 8.0f / 15.0f), 0 },
		{ Variant("red"), Color(), 1 },
		{ Variant("#12345"), Color(), 1 },
		{ Variant(""), Color(), 1 },
		{ Variant(StringName("#336699")), Color(), 0 },
		{ Variant(1.0), Color(), 0 },
		{ Variant(Vector4(1, 2, 3, 4)), Color(), 0 },
		{ Variant(), Color(), 0 },
	};
	for (size_t i = 0; i < std::size(cases); i++) {
		// The log gathers messages across conversions, so it is emptied for each row to count that
		// row's alone.
		stand_in::clear_engine_messages();
		// This initialisation is the conversion under test. It happens once per row, because a
		// second conversion would print again and spoil the count.
		const Color color = cases[i].value;
		EXPECT_TRUE(color == cases[i].color) << "case " << i;
		EXPECT_EQ(stand_in::engine_message_count(), cases[i].prints) << "case " << i;
	}
	stand_in::clear_engine_messages();
	EXPECT_TRUE(Color(Variant("red")) == Color());
	// ASSERT ends the test here if the count is wrong, so the index 0 below is never read from an
	// empty list.
	ASSERT_EQ(stand_in::engine_message_count(), 1u);
	EXPECT_NE(stand_in::engine_messages()[0].text.find("Invalid color name: red."), std::string::npos);
}

// One comparison and the answer expected from ==, shared by the two equality tables below.
struct EqualityCase {
	Variant a;
	Variant b;
	bool equal;
};

TEST(VariantTest, EqualityIsTypeStrict) {
	// Both sides of one row hold this same Array. It equals itself by identity although its NaN
	// element does not, whereas two separately built arrays of NaN differ.
	const Array shared_nan = array_of({ NaN });
	// The three dictionaries separate the rule for keys from the rule for values. The keys "a" as
	// String and as StringName match, so the first two are equal; the values 1 and 1.0 differ in
	// type, so the third is not.
	Dictionary string_keyed;
	string_keyed["a"] = 1;
	Dictionary name_keyed;
	name_keyed[StringName("a")] = 1;
	Dictionary float_valued;
	float_valued["a"] = 1.0;
	const std::vector<EqualityCase> cases = {
		{ Variant(), Variant(), true },
		{ Variant(0), Variant(0.0), false },
		{ Variant(1), Variant(true), false },
		{ Variant("x"), Variant(StringName("x")), false },
		{ Variant("x"), Variant(String("x")), true },
		{ Variant(StringName("x")), Variant(StringName("x")), true },
		{ Variant(NaN), Variant(NaN), false },
		{ Variant(-0.0), Variant(0.0), true },
		{ Variant(Vector3(NaNf, 0, 0)), Variant(Vector3(NaNf, 0, 0)), false },
		{ Variant(Vector3(-0.0f, 1, 2)), Variant(Vector3(0, 1, 2)), true },
		{ Variant(Color(1, 0, 0, 1)), Variant(Color(1, 0, 0, 1)), true },
		{ Variant(Color(1, 0, 0, 1)), Variant(Color(1, 0, 0, 0.5f)), false },
		{ Variant(Transform3D()), Variant(Transform3D()), true },
		{ Variant(array_of({ 1, "a" })), Variant(array_of({ 1, "a" })), true },
		{ Variant(array_of({ 1 })), Variant(array_of({ 1.0 })), false },
		{ Variant(array_of({ NaN })), Variant(array_of({ NaN })), false },
		{ Variant(shared_nan), Variant(shared_nan), true },
		{ Variant(string_keyed), Variant(name_keyed), true },
		{ Variant(string_keyed), Variant(float_valued), false },
		{ Variant(PackedFloat32Array{ NaNf }), Variant(PackedFloat32Array{ NaNf }), false },
		{ Variant(PackedInt32Array{ 1, 2 }), Variant(PackedInt32Array{ 1, 2 }), true },
		{ Variant(static_cast<Object *>(nullptr)), Variant(static_cast<Object *>(nullptr)), true },
		{ Variant(static_cast<Object *>(nullptr)), Variant(), false },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
		// != must be the exact opposite of == in every row, including those with NaN, where == is
		// false.
		EXPECT_EQ(cases[i].a != cases[i].b, !cases[i].equal) << "case " << i;
	}
}

// Inside a container, elements compare with the engine's hash_compare without semantic matching:
// a NaN float differs from itself, but NaN components of vectors, colours and planes, and NaN
// elements of packed float, vector and colour arrays, match.
TEST(VariantTest, ContainersMatchNanComponentsButNotNanFloats) {
	const Vector3 nan3(NaNf, 0, 0);
	// Makes a new Dictionary on each call, so that two of them can be equal only through their
	// contents.
	auto dictionary_of = [](const Variant &p_value) {
		Dictionary dictionary;
		dictionary["k"] = p_value;
		return dictionary;
	};
	const std::vector<EqualityCase> cases = {
		{ Variant(array_of({ NaN })), Variant(array_of({ NaN })), false },
		{ Variant(array_of({ nan3 })), Variant(array_of({ nan3 })), true },
		{ Variant(array_of({ Vector2(0, NaNf) })), Variant(array_of({ Vector2(0, NaNf) })), true },
		{ Variant(array_of({ Vector4(0, 0, 0, NaNf) })), Variant(array_of({ Vector4(0, 0, 0, NaNf) })), true },
		{ Variant(array_of({ Color(NaNf, 0, 0) })), Variant(array_of({ Color(NaNf, 0, 0) })), true },
		{ Variant(array_of({ Plane(0, 1, 0, NaNf) })), Variant(array_of({ Plane(0, 1, 0, NaNf) })), true },
		{ Variant(array_of({ PackedFloat32Array{ NaNf } })), Variant(array_of({ PackedFloat32Array{ NaNf } })), true },
		{ Variant(array_of({ PackedFloat64Array{ NaN } })), Variant(array_of({ PackedFloat64Array{ NaN } })), true },
		{ Variant(array_of({ PackedVector3Array{ nan3 } })), Variant(array_of({ PackedVector3Array{ nan3 } })), true },
		{ Variant(array_of({ PackedColorArray{ Color(0, NaNf, 0) } })), Variant(array_of({ PackedColorArray{ Color(0, NaNf, 0) } })), true },
		{ Variant(array_of({ nan3 })), Variant(array_of({ Vector3(1, 0, 0) })), false },
		{ Variant(dictionary_of(nan3)), Variant(dictionary_of(nan3)), true },
		{ Variant(dictionary_of(NaN)), Variant(dictionary_of(NaN)), false },
		// Outside a container, == is the engine's operator: NaN differs everywhere.
		{ Variant(nan3), Variant(nan3), false },
		{ Variant(PackedFloat32Array{ NaNf }), Variant(PackedFloat32Array{ NaNf }), false },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
	}
	// A NaN vector finds itself as a Dictionary key.
	Dictionary keyed;
	// Finding the key again takes two things: equal NaN vectors must have equal hashes, and the
	// key comparison must let NaN match NaN.
	keyed[nan3] = 1;
	EXPECT_TRUE(keyed.has(nan3));
}

// hash_compare matches NaN with NaN by default; passing false as the third argument turns that
// off, and the 0 before it is the starting recursion depth. Types stay strict, so 3 does not match
// 3.0. Values that can match as keys must hash alike: both zeros, NaN of either sign, and a String
// and StringName of the same text. Otherwise a lookup would miss an existing key.
TEST(VariantTest, HashCompareMatchesNanOnlySemantically) {
	EXPECT_TRUE(Variant(NaN).hash_compare(Variant(NaN)));
	EXPECT_FALSE(Variant(NaN).hash_compare(Variant(NaN), 0, false));
	EXPECT_TRUE(Variant(Vector3(NaNf, 1, 2)).hash_compare(Variant(Vector3(NaNf, 1, 2))));
	EXPECT_FALSE(Variant(3).hash_compare(Variant(3.0)));
	EXPECT_EQ(Variant(-0.0).hash(), Variant(0.0).hash());
	EXPECT_EQ(Variant(NaN).hash(), Variant(-NaN).hash());
	EXPECT_EQ(Variant("key").hash(), Variant(StringName("key")).hash());
}

// A value and the answer expected from its truth test.
struct TruthCase {
	Variant value;
	bool truth;
};

// A value is false when it equals its type's default, which is not always made of zeros: an
// identity Basis or Transform3D is false, and a fully transparent black Color is true. Text and
// containers go by being empty, so "0" and an Array holding a single null are true. NaN is not
// zero and so is true.
TEST(VariantTest, TruthTestIsTheEngineBooleanize) {
	const std::vector<TruthCase> cases = {
		{ Variant(), false },
		{ Variant(false), false },
		{ Variant(true), true },
		{ Variant(0), false },
		{ Variant(-2), true },
		{ Variant(0.0), false },
		{ Variant(-0.0), false },
		{ Variant(NaN), true },
		{ Variant(""), false },
		{ Variant("0"), true },
		{ Variant(StringName()), false },
		{ Variant(StringName("a")), true },
		{ Variant(Vector2()), false },
		{ Variant(Vector2(0, 1)), true },
		{ Variant(Vector2i()), false },
		{ Variant(Vector3()), false },
		{ Variant(Vector3(NaNf, 0, 0)), true },
		{ Variant(Vector4()), false },
		{ Variant(Plane()), false },
		{ Variant(Plane(Vector3(), 1)), true },
		{ Variant(AABB()), false },
		{ Variant(Basis()), false },
		{ Variant(Basis(2, 0, 0, 0, 1, 0, 0, 0, 1)), true },
		{ Variant(Transform3D()), false },
		{ Variant(Color()), false }, // opaque black is the zero colour
		{ Variant(Color(0, 0, 0, 0)), true },
		{ Variant(Array()), false },
		{ Variant(array_of({ Variant() })), true },
		{ Variant(Dictionary()), false },
		{ Variant(PackedByteArray()), false },
		{ Variant(PackedByteArray{ 0 }), true },
		{ Variant(static_cast<Object *>(nullptr)), false },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		// The bool conversion and booleanize() are separate entry points and must agree.
		EXPECT_EQ(bool(cases[i].value), cases[i].truth) << "case " << i;
		EXPECT_EQ(cases[i].value.booleanize(), cases[i].truth) << "case " << i;
	}
}

TEST(VariantTest, StringifyUsesTheEngineFormats) {
	Dictionary dictionary;
	// The keys are added in the order the expected text lists them, because a Dictionary keeps
	// insertion order.
	dictionary["k"] = 1;
	dictionary[StringName("n")] = Vector2i(1, 2);
	// Floats inside vectors keep a ".0", but colour components and a plane's D do not. Text is
	// bare on its own and quoted inside a container, where a StringName also gets a leading &.
	const std::vector<std::pair<Variant, std::string>> cases = {
		{ Variant(), "<null>" },
		{ Variant(true), "true" },
		{ Variant(5), "5" },
		{ Variant(-5), "-5" },
		{ Variant(1.5), "1.5" },
		{ Variant(2.0), "2.0" },
		{ Variant("text"), "text" },
		{ Variant(StringName("name")), "name" },
		{ Variant(Vector2(1, 2.5f)), "(1.0, 2.5)" },
		{ Variant(Vector3i(1, -2, 3)), "(1, -2, 3)" },
		{ Variant(Color(1, 0.5f, 0, 1)), "(1, 0.5, 0, 1)" },
		{ Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))), "[P: (1.0, 2.0, 3.0), S: (4.0, 5.0, 6.0)]" },
		{ Variant(Plane(Vector3(0, 1, 0), 2)), "[N: (0.0, 1.0, 0.0), D: 2]" },
		{ Variant(array_of({ 1, "a", StringName("b") })), "[1, \"a\", &\"b\"]" },
		{ Variant(dictionary), "{ \"k\": 1, &\"n\": (1, 2) }" },
		{ Variant(PackedInt32Array{ 1, 2 }), "[1, 2]" },
		{ Variant(static_cast<Object *>(nullptr)), "<null>" },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		EXPECT_EQ(text(cases[i].first), cases[i].second) << "case " << i;
		// Converting to String gives the same text as stringify() for each type in the table.
		EXPECT_EQ(String(cases[i].first), cases[i].first.stringify()) << "case " << i;
	}
}

TEST(VariantTest, CopyAndMoveKeepTheValue) {
	// The text is long so that copying and moving deal with heap storage, not with characters kept
	// inside the object.
	Variant original("some text that is long enough to live on the heap");
	Variant copy = original;
	Variant moved = std::move(copy);
	EXPECT_EQ(moved, original);
	// Reading a moved-from value is deliberate here: the move must leave NIL behind, not a second
	// holder of the text.
	EXPECT_EQ(copy.get_type(), Variant::NIL);
	copy = moved;
	// Self-assignment must not drop the held value before copying it; the comparison after it
	// would then fail.
	copy = copy;
	EXPECT_EQ(copy, original);
	// Assigning over a text with a number changes the held type as well as the value.
	moved = Variant(3);
	EXPECT_EQ(int64_t(moved), 3);
}

} // namespace

namespace {

// The 2D, quaternion and 4D-integer types and PackedVector4Array, as a script passes them: the
// engine's truth test (false only for the zero of the type: the identity for a Quaternion and a
// Transform2D), value equality, a hash consistent with it, and the engine's text form.
TEST(VariantTest, TheOtherScriptTypesHaveTruthEqualityHashAndText) {
	struct Case {
		Variant value;
		Variant::Type type;
		bool truth;
		// Serves both as the expected text and as the row's label when a check fails.
		const char *text;
	};
	// Most types appear twice, once with a real value and once with the value that counts as
	// false. For Quaternion the usual sense is reversed: the identity (0, 0, 0, 1) is false and
	// all zeros is true.
	const Case cases[] = {
		{ Variant(Vector4i(1, -2, 3, 4)), Variant::VECTOR4I, true, "(1, -2, 3, 4)" },
		{ Variant(Vector4i()), Variant::VECTOR4I, false, "(0, 0, 0, 0)" },
		{ Variant(Rect2(1, 2, 3.5f, 4)), Variant::RECT2, true, "[P: (1.0, 2.0), S: (3.5, 4.0)]" },
		{ Variant(Rect2()), Variant::RECT2, false, "[P: (0.0, 0.0), S: (0.0, 0.0)]" },
		{ Variant(Rect2i(1, 2, 3, 4)), Variant::RECT2I, true, "[P: (1, 2), S: (3, 4)]" },
		{ Variant(Rect2i()), Variant::RECT2I, false, "[P: (0, 0), S: (0, 0)]" },
		{ Variant(Transform2D()), Variant::TRANSFORM2D, false, "[X: (1.0, 0.0), Y: (0.0, 1.0), O: (0.0, 0.0)]" },
		{ Variant(Transform2D(1, 0, 0, 1, 5, 6)), Variant::TRANSFORM2D, true, "[X: (1.0, 0.0), Y: (0.0, 1.0), O: (5.0, 6.0)]" },
		{ Variant(Quaternion()), Variant::QUATERNION, false, "(0.0, 0.0, 0.0, 1.0)" },
		{ Variant(Quaternion(0, 0, 0, 0)), Variant::QUATERNION, true, "(0.0, 0.0, 0.0, 0.0)" },
		{ Variant(PackedVector4Array{ Vector4(1, 2, 3, 4) }), Variant::PACKED_VECTOR4_ARRAY, true, "[(1.0, 2.0, 3.0, 4.0)]" },
		{ Variant(PackedVector4Array()), Variant::PACKED_VECTOR4_ARRAY, false, "[]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.value.get_type(), c.type);
		EXPECT_EQ(c.value.booleanize(), c.truth);
		EXPECT_EQ(c.value.stringify(), String(c.text));
		const Variant copy = c.value;
		EXPECT_EQ(copy, c.value);
		EXPECT_TRUE(copy.hash_compare(c.value));
		EXPECT_EQ(copy.hash(), c.value.hash());
		// A String holding exactly the same text is still a different value, since equality looks
		// at the type first.
		EXPECT_NE(c.value, Variant(c.value.stringify()));
	}
	EXPECT_NE(Variant(Rect2(1, 2, 3, 4)), Variant(Rect2(1, 2, 3, 5)));
	// The same four numbers in a float and an integer rectangle are not equal; the row above
	// differs only in the last component, so the size has to be compared too.
	EXPECT_NE(Variant(Rect2(1, 2, 3, 4)), Variant(Rect2i(1, 2, 3, 4)));
	EXPECT_EQ(Variant(Quaternion(NaNf, 0, 0, 1)).hash(), Variant(Quaternion(NaNf, 0, 0, 1)).hash());
	// NaN components match here because hash_compare is semantic by default, and the equal hashes
	// checked above are what a Dictionary lookup needs beside that.
	EXPECT_TRUE(Variant(Transform2D(NaNf, 0, 0, 1, 0, 0)).hash_compare(Variant(Transform2D(NaNf, 0, 0, 1, 0, 0))));
}

TEST(VariantTest, TheOtherScriptTypesConvertAsTheEngineConvertsThem) {
	EXPECT_EQ(Vector4i(Variant(Vector4(1.9f, -2.9f, NaNf, 4))), Vector4i(1, -2, INT32_MIN, 4));
	EXPECT_EQ(Vector4i(Variant(Vector3i(1, 2, 3))), Vector4i(1, 2, 3, 0));
	EXPECT_EQ(Vector4i(Variant(Vector2(1.5f, 2.5f))), Vector4i(1, 2, 0, 0));
	EXPECT_EQ(Vector3i(Variant(Vector4i(1, 2, 3, 4))), Vector3i(1, 2, 3));
	EXPECT_EQ(Vector4(Variant(Vector4i(1, 2, 3, 4))), Vector4(1, 2, 3, 4));
	EXPECT_EQ(Vector2(Variant(Vector4i(1, 2, 3, 4))), Vector2(1, 2));
	EXPECT_EQ(Rect2(Variant(Rect2i(1, 2, 3, 4))), Rect2(1, 2, 3, 4));
	EXPECT_EQ(Rect2i(Variant(Rect2(1.9f, -1.9f, 3, 4))), Rect2i(1, -1, 3, 4));
	// A vector is not read as a rectangle's position; the result is the default Rect2.
	EXPECT_EQ(Rect2(Variant(Vector2(1, 2))), Rect2());
	// The arguments are the x axis (0, 1), the y axis (-1, 0) and the origin (5, 6), a quarter
	// turn with a shift. The axes become columns of the 3D basis, so the y axis puts -1 in row 0,
	// column 1, and the x axis puts 1 in row 1, column 0. Being asymmetric, the values reveal
	// swapped rows and columns.
	const Transform2D moved(0, 1, -1, 0, 5, 6);
	const Transform3D lifted = Variant(moved);
	EXPECT_EQ(lifted.basis.rows[0][1], -1.0f);
	EXPECT_EQ(lifted.basis.rows[1][0], 1.0f);
	EXPECT_EQ(lifted.basis.rows[2][2], 1.0f);
	EXPECT_EQ(lifted.origin, Vector3(5, 6, 0));
	// Going back drops the added z row, column and origin component, so the round trip loses
	// nothing.
	EXPECT_EQ(Transform2D(Variant(lifted)), moved);
	EXPECT_EQ(Quaternion(Variant(Quaternion(0, 1, 0, 0))), Quaternion(0, 1, 0, 0));
	// The missing fourth component of each element is filled with 0, as for single vectors.
	EXPECT_EQ(PackedVector4Array(Variant(PackedVector3Array{ Vector3(1, 2, 3) })), (PackedVector4Array{ Vector4(1, 2, 3, 0) }));
	const Array elements = Variant(PackedVector4Array{ Vector4(1, 2, 3, 4) });
	// The size is asserted first because the next line reads element 0.
	ASSERT_EQ(elements.size(), 1);
	EXPECT_EQ(elements[0], Variant(Vector4(1, 2, 3, 4)));
}

} // namespace
