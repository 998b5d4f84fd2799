// The engine's container comparison (hash_compare), the matching hash, and Dictionary key
// matching.

#include "godot_cpp/variant/variant.hpp"
#include <stand_in/engine_calls.hpp>

#include "variant_internal.hpp"

#include <array>
#include <cmath>
#include <cstring>

namespace godot {

namespace {

// Decides when two Variants count as the same value and gives matching values the same hash, so a
// hash table can find a key by hash first and by comparison second. Math types made of floats are
// flattened into arrays by the components overloads, and both the comparison and the hash read
// those arrays, which keeps the two in step. Comparison branches on the type tag, then goes to
// scalars, flattened values, packed elements or nested containers. Key matching runs that
// comparison first and adds one case, text held under two different types. A change to what
// matches needs the same change in the hash.
std::array<real_t, 2> components(const Vector2 &p_v) { return { p_v.x, p_v.y }; }
std::array<real_t, 3> components(const Vector3 &p_v) { return { p_v.x, p_v.y, p_v.z }; }
std::array<real_t, 4> components(const Vector4 &p_v) { return { p_v.x, p_v.y, p_v.z, p_v.w }; }
std::array<real_t, 4> components(const Quaternion &p_q) { return { p_q.x, p_q.y, p_q.z, p_q.w }; }
std::array<real_t, 4> components(const Rect2 &p_r) { return { p_r.position.x, p_r.position.y, p_r.size.x, p_r.size.y }; }
std::array<real_t, 6> components(const Transform2D &p_t) {
	return { p_t.columns[0].x, p_t.columns[0].y, p_t.columns[1].x, p_t.columns[1].y, p_t.columns[2].x, p_t.columns[2].y };
}
std::array<real_t, 4> components(const Plane &p_p) { return { p_p.normal.x, p_p.normal.y, p_p.normal.z, p_p.d }; }
std::array<real_t, 4> components(const Color &p_c) { return { p_c.r, p_c.g, p_c.b, p_c.a }; }
std::array<real_t, 6> components(const AABB &p_b) {
	return { p_b.position.x, p_b.position.y, p_b.position.z, p_b.size.x, p_b.size.y, p_b.size.z };
}
std::array<real_t, 9> components(const Basis &p_b) {
	std::array<real_t, 9> values;
	// Row by row: i = 5 reads rows[1][2].
	for (int i = 0; i < 9; i++) {
		values[size_t(i)] = p_b.rows[i / 3][i % 3];
	}
	return values;
}
std::array<real_t, 12> components(const Transform3D &p_t) {
	std::array<real_t, 12> values;
	const std::array<real_t, 9> basis = components(p_t.basis);
	std::copy(basis.begin(), basis.end(), values.begin());
	// The basis fills indexes 0 to 8, so the origin starts at 9.
	values[9] = p_t.origin.x, values[10] = p_t.origin.y, values[11] = p_t.origin.z;
	return values;
}
std::array<real_t, 16> components(const Projection &p_p) {
	std::array<real_t, 16> values;
	// Column by column: i = 6 reads columns[1][2].
	for (int i = 0; i < 16; i++) {
		values[size_t(i)] = p_p.columns[i / 4][i % 4];
	}
	return values;
}

// True for a type that a components overload accepts. An overload has to stand above this line to
// be found, as argument-dependent lookup does not search the unnamed namespace; a type without one
// falls back to its own == in values_match.
template <typename T>
concept HasFloatComponents = requires(const T &p_value) { components(p_value); };

template <typename F>
bool scalars_match(F p_a, F p_b, bool p_semantic) {
	// The == already lets −0 match +0. NaN equals nothing, itself included, so two NaNs match only
	// through the second half and only when p_semantic is set.
	return p_a == p_b || (p_semantic && std::isnan(p_a) && std::isnan(p_b));
}

// Float components match when equal or both NaN.
template <typename T>
bool values_match(const T &p_a, const T &p_b) {
	if constexpr (HasFloatComponents<T>) {
		const auto a = components(p_a);
		const auto b = components(p_b);
		// Stops at the first difference: (NaN, 1) matches (NaN, 1), but fails against (NaN, 2) at
		// index 1.
		for (size_t i = 0; i < a.size(); i++) {
			if (!scalars_match(a[i], b[i], true)) {
				return false;
			}
		}
		return true;
	} else {
		return p_a == p_b;
	}
}

template <typename Packed>
bool packed_match(const Packed &p_a, const Packed &p_b) {
	// Equal sizes keep the index below valid for both arrays. Two empty arrays match, since the
	// loop never runs.
	if (p_a.size() != p_b.size()) {
		return false;
	}
	for (int64_t i = 0; i < p_a.size(); i++) {
		// Bare floats go to scalars_match because a plain == would make a NaN element differ from
		// another NaN.
		if constexpr (std::is_floating_point_v<typename Packed::value_type>) {
			if (!scalars_match(p_a[i], p_b[i], true)) {
				return false;
			}
		} else if (!values_match(p_a[i], p_b[i])) {
			return false;
		}
	}
	return true;
}

uint32_t mix(uint32_t p_hash, uint64_t p_value) {
	// The hash fills both halves, so it meets the low and the high bits of p_value. Multiplication
	// carries only upwards: the shift before it brings high bits down to take part, and the one
	// after it folds the top into the 32 bits that are kept. Chained calls depend on order, so (1,
	// 2) and (2, 1) generally hash apart.
	uint64_t h = (uint64_t(p_hash) << 32 | p_hash) ^ p_value;
	h ^= h >> 33;
	h *= 0xff51afd7ed558ccdull;
	h ^= h >> 33;
	return uint32_t(h);
}

// Values that match (−0 and +0, any two NaNs) must hash alike.
template <typename F>
uint64_t scalar_bits(F p_value) {
	// NaN has many bit patterns; one fixed pattern stands for them all.
	if (std::isnan(p_value)) {
		return 0x7ff8000000000000ull;
	}
	// −0 and +0 compare equal but differ in their sign bit, so both become 0.0 before the bits are
	// read. Widening gives a float and a double of one value, such as 0.5, the same bits.
	const double widened = p_value == 0 ? 0.0 : double(p_value);
	uint64_t bits;
	std::memcpy(&bits, &widened, sizeof(bits));
	return bits;
}

} // namespace

// Only a FLOAT honours p_semantic_comparison: the engine matches NaN components of vectors,
// planes, boxes, bases, transforms and colours, and NaN elements of packed float, vector and colour
// arrays, in every comparison (so an Array holding Vector3(NaN, 0, 0) equals another holding it,
// while one holding the float NaN does not).
bool Variant::hash_compare(const Variant &p_other, int p_recursion_count, bool p_semantic_comparison) const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	// Everything below reads p_other as this type, so the tags must agree first. It also means INT
	// 1 and FLOAT 1.0 do not match.
	if (type != p_other.type) {
		return false;
	}
	switch (type) {
		case NIL: return true;
		case BOOL: return _data._bool == p_other._data._bool;
		case INT: return _data._int == p_other._data._int;
		case FLOAT: return scalars_match(_data._float, p_other._data._float, p_semantic_comparison);
		case OBJECT: return *this == p_other;
		// The count rises by one for each container level, so a depth limit can end the comparison
		// of containers that hold themselves. The semantic flag is not handed on to the elements.
		case ARRAY: return payload<Array>().recursive_equal(p_other.payload<Array>(), p_recursion_count + 1);
		case DICTIONARY: return payload<Dictionary>().recursive_equal(p_other.payload<Dictionary>(), p_recursion_count + 1);
		case PACKED_BYTE_ARRAY: return packed_match(payload<PackedByteArray>(), p_other.payload<PackedByteArray>());
		case PACKED_INT32_ARRAY: return packed_match(payload<PackedInt32Array>(), p_other.payload<PackedInt32Array>());
		case PACKED_INT64_ARRAY: return packed_match(payload<PackedInt64Array>(), p_other.payload<PackedInt64Array>());
		case PACKED_FLOAT32_ARRAY: return packed_match(payload<PackedFloat32Array>(), p_other.payload<PackedFloat32Array>());
		case PACKED_FLOAT64_ARRAY: return packed_match(payload<PackedFloat64Array>(), p_other.payload<PackedFloat64Array>());
		case PACKED_STRING_ARRAY: return packed_match(payload<PackedStringArray>(), p_other.payload<PackedStringArray>());
		case PACKED_VECTOR2_ARRAY: return packed_match(payload<PackedVector2Array>(), p_other.payload<PackedVector2Array>());
		case PACKED_VECTOR3_ARRAY: return packed_match(payload<PackedVector3Array>(), p_other.payload<PackedVector3Array>());
		case PACKED_COLOR_ARRAY: return packed_match(payload<PackedColorArray>(), p_other.payload<PackedColorArray>());
		case PACKED_VECTOR4_ARRAY: return packed_match(payload<PackedVector4Array>(), p_other.payload<PackedVector4Array>());
		case VECTOR4I: return payload<Vector4i>() == p_other.payload<Vector4i>();
		case RECT2: return values_match(payload<Rect2>(), p_other.payload<Rect2>());
		case RECT2I: return payload<Rect2i>() == p_other.payload<Rect2i>();
		case TRANSFORM2D: return values_match(payload<Transform2D>(), p_other.payload<Transform2D>());
		case QUATERNION: return values_match(payload<Quaternion>(), p_other.payload<Quaternion>());
		case STRING: return payload<String>() == p_other.payload<String>();
		case STRING_NAME: return payload<StringName>() == p_other.payload<StringName>();
		case CALLABLE: return payload<Callable>() == p_other.payload<Callable>();
		// Inside Variant, RID names the enumerator, so the class needs its namespace; AABB below
		// is the same.
		case RID: return payload<godot::RID>() == p_other.payload<godot::RID>();
		case VECTOR2: return values_match(payload<Vector2>(), p_other.payload<Vector2>());
		case VECTOR2I: return payload<Vector2i>() == p_other.payload<Vector2i>();
		case VECTOR3: return values_match(payload<Vector3>(), p_other.payload<Vector3>());
		case VECTOR3I: return payload<Vector3i>() == p_other.payload<Vector3i>();
		case VECTOR4: return values_match(payload<Vector4>(), p_other.payload<Vector4>());
		case PLANE: return values_match(payload<Plane>(), p_other.payload<Plane>());
		case AABB: return values_match(payload<godot::AABB>(), p_other.payload<godot::AABB>());
		case BASIS: return values_match(payload<Basis>(), p_other.payload<Basis>());
		case TRANSFORM3D: return values_match(payload<Transform3D>(), p_other.payload<Transform3D>());
		case PROJECTION: return values_match(payload<Projection>(), p_other.payload<Projection>());
		case NODE_PATH: return payload<NodePath>() == p_other.payload<NodePath>();
		case SIGNAL: return payload<Signal>() == p_other.payload<Signal>();
		case COLOR: return values_match(payload<Color>(), p_other.payload<Color>());
		// A type without a case above does not match even itself, so a key of that type could not
		// be found again.
		default: return false;
	}
}

// Containers hash by size only: cheap, and consistent with any matching of their elements.
// Strings and names hash by text, so a String key and a StringName key of one text collide.
uint32_t Variant::hash(int) const {
	GODOT_STAND_IN_ENGINE_CALL(VARIANT);
	const uint32_t seed = mix(0x9e3779b9u, uint64_t(type));
	switch (type) {
		case NIL: return seed;
		case BOOL: return mix(seed, _data._bool);
		case INT: return mix(seed, uint64_t(_data._int));
		case FLOAT: return mix(seed, scalar_bits(_data._float));
		case OBJECT: return mix(seed, _data._object.id);
		// The type seed is left out here and for STRING_NAME: it differs between the two and would
		// part keys that keys_match treats as one.
		case STRING: return payload<String>().hash();
		case STRING_NAME: return payload<StringName>().hash();
		// Callables on one object share a hash whatever their method, and the comparison tells
		// them apart.
		case CALLABLE: return mix(seed, payload<Callable>().get_object_id());
		case NODE_PATH: return uint32_t(payload<NodePath>().hash());
		case SIGNAL: return mix(payload<Signal>().get_name().hash(), uint64_t(payload<Signal>().get_object_id()));
		case RID: return mix(seed, uint64_t(payload<godot::RID>().get_id()));
		// The cast to 32 bits keeps a negative coordinate from sign-extending: −1 enters as
		// 0xffffffff.
		case VECTOR2I: return mix(mix(seed, uint32_t(payload<Vector2i>().x)), uint32_t(payload<Vector2i>().y));
		case VECTOR3I: {
			const Vector3i &v = payload<Vector3i>();
			return mix(mix(mix(seed, uint32_t(v.x)), uint32_t(v.y)), uint32_t(v.z));
		}
		case VECTOR4I: {
			const Vector4i &v = payload<Vector4i>();
			return mix(mix(mix(mix(seed, uint32_t(v.x)), uint32_t(v.y)), uint32_t(v.z)), uint32_t(v.w));
		}
		case RECT2I: {
			const Rect2i &r = payload<Rect2i>();
			return mix(mix(mix(mix(seed, uint32_t(r.position.x)), uint32_t(r.position.y)), uint32_t(r.size.x)), uint32_t(r.size.y));
		}
		// [1, 2] and [3, 4] collide here. Changing an element in place leaves the hash as it was;
		// changing the size does not keep it tied to the old input.
		case ARRAY: return mix(seed, uint64_t(payload<Array>().size()));
		case DICTIONARY: return mix(seed, uint64_t(payload<Dictionary>().size()));
		default: break;
	}
	uint32_t hash = seed;
	// Carries the running hash from one component to the next, in the order components lists them.
	auto fold = [&hash](const auto &p_values) {
		for (auto value : p_values) {
			hash = mix(hash, scalar_bits(value));
		}
	};
	switch (type) {
		case VECTOR2: fold(components(payload<Vector2>())); break;
		case VECTOR3: fold(components(payload<Vector3>())); break;
		case VECTOR4: fold(components(payload<Vector4>())); break;
		case PLANE: fold(components(payload<Plane>())); break;
		case AABB: fold(components(payload<godot::AABB>())); break;
		case BASIS: fold(components(payload<Basis>())); break;
		case TRANSFORM3D: fold(components(payload<Transform3D>())); break;
		case PROJECTION: fold(components(payload<Projection>())); break;
		case COLOR: fold(components(payload<Color>())); break;
		case RECT2: fold(components(payload<Rect2>())); break;
		case TRANSFORM2D: fold(components(payload<Transform2D>())); break;
		case QUATERNION: fold(components(payload<Quaternion>())); break;
		// Packed arrays of one type all return the bare seed, so a map with many such keys
		// compares them one by one.
		default: break; // packed arrays: by type only
	}
	return hash;
}

bool variant_internal::keys_match(const Variant &p_a, const Variant &p_b) {
	// Settles keys of one type; only a String against a StringName can still match after it.
	if (p_a.hash_compare(p_b)) {
		return true;
	}
	const bool a_text = p_a.get_type() == Variant::STRING || p_a.get_type() == Variant::STRING_NAME;
	const bool b_text = p_b.get_type() == Variant::STRING || p_b.get_type() == Variant::STRING_NAME;
	// The types must differ because two Strings were already compared above, which also spares
	// them the stringify calls. String "a" and StringName "a" fail hash_compare on their tags and
	// match here. VariantMap compares stored hashes before it calls this, so a pair accepted here
	// is found only if hash gives both the same value.
	return a_text && b_text && p_a.get_type() != p_b.get_type() && p_a.stringify() == p_b.stringify();
}

} // namespace godot
