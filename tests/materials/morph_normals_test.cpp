// Packing normals with derived tangents into 64-bit octahedral words, and the positions' box.

#include "material_binding.hpp"

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int64_array.hpp>
#include <godot_cpp/variant/packed_vector3_array.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace godot;

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

struct Pair {
	float x;
	float y;
};

// The octahedral map written out from its definition: project onto |x| + |y| + |z| = 1, fold the
// lower half over the diagonals (a zero component counts as positive), then map -1..1 to 0..1.
Pair octahedral(float p_x, float p_y, float p_z) {
	// The grouping matters because the words are compared bit for bit: x and y are added before z,
	// and another grouping could round differently. A zero vector gives 0 / 0, so both results are
	// NaN and quantized() turns them into 0.
	const float sum = (std::fabs(p_y) + std::fabs(p_x)) + std::fabs(p_z);
	const float x = p_x / sum;
	const float y = p_y / sum;
	const float z = p_z / sum;
	Pair folded{ x, y };
	// Negative zero counts as the upper half here. For (0, 0, -1) the fold gives (1, 1), which
	// packs as 0xFFFF twice.
	if (!(z >= 0.0f)) {
		folded.x = (1.0f - std::fabs(y)) * (x < 0.0f ? -1.0f : 1.0f);
		folded.y = (1.0f - std::fabs(x)) * (y < 0.0f ? -1.0f : 1.0f);
	}
	return Pair{ folded.x * 0.5f + 0.5f, folded.y * 0.5f + 0.5f };
}

// Truncates instead of rounding to nearest, so 0.5 becomes 32767.5 and then 32767, or 0x7FFF. NaN
// and infinity give 0, and other values are clamped to 0..65535, so a result fits its 16 bits.
uint64_t quantized(float p_value) {
	const float scaled = p_value * 65535.0f;
	if (std::isnan(scaled) || std::isinf(scaled)) {
		return 0;
	}
	const double whole = std::trunc(double(scaled));
	return whole < 0 ? 0 : whole > 65535 ? 65535 : uint64_t(whole);
}

struct Vec {
	float x, y, z;
};

// Gives the zero vector for a non-finite component and for squares that vanish: 1e-30 squared is 0
// in single precision. Where the squares overflow, as for 1e30, the length is infinite and the
// divisions give 0 as well.
Vec normalized(Vec p_v) {
	if (!std::isfinite(p_v.x) || !std::isfinite(p_v.y) || !std::isfinite(p_v.z)) {
		return Vec{ 0, 0, 0 };
	}
	const float squared = (p_v.y * p_v.y + p_v.x * p_v.x) + p_v.z * p_v.z;
	if (squared == 0.0f) {
		return Vec{ 0, 0, 0 };
	}
	const float length = std::sqrt(squared);
	return Vec{ p_v.x / length, p_v.y / length, p_v.z / length };
}

Vec cross(Vec p_u, Vec p_v) {
	return Vec{ p_u.y * p_v.z - p_u.z * p_v.y, p_u.z * p_v.x - p_u.x * p_v.z, p_u.x * p_v.y - p_u.y * p_v.x };
}

// The packed word of one normal, computed independently of the library.
uint64_t expected_word(Vec p_n) {
	const Pair normal = octahedral(p_n.x, p_n.y, p_n.z);
	// For (0, 0, 1) this crosses (1, 0, 0) with (0, 0, 1) and gives (0, -1, 0). The first operand
	// keeps the normal's own length, so the product has to be normalized too.
	const Vec tangent = normalized(cross(Vec{ p_n.z, -p_n.x, p_n.y }, normalized(p_n)));
	const Pair folded = octahedral(tangent.x, tangent.y, tangent.z);
	const float bias = 1.0f / 32767.0f;
	// Keeps y at or above the bias; a NaN fails the comparison and becomes the bias too. The next
	// step moves y into the upper half: 0 becomes 1/32767, then about 0.500015, and is stored as
	// 0x8000.
	const float raised = folded.y > bias ? folded.y : bias;
	const float tangent_y = raised * 0.5f + 0.5f;
	uint64_t tangent_half = quantized(folded.x) | (quantized(tangent_y) << 16);
	// Here x is 0 and y is 65535, a corner of the octahedral square. All four corners stand for
	// (0, 0, -1), so the word is moved to the corner where both are 65535.
	if (tangent_half == 0xFFFF0000u) {
		tangent_half = 0xFFFFFFFFu;
	}
	// From the lowest bits up: normal x, normal y, tangent x, tangent y, 16 bits each.
	return (tangent_half << 32) | quantized(normal.x) | (quantized(normal.y) << 16);
}

class MaterialsMorphNormalsTest : public testing::Test {
protected:
	Variant encode(const PackedVector3Array &p_positions, const PackedVector3Array &p_normals) const {
		return binding->encode_morph_buffer(p_positions, p_normals);
	}

	// The words of p_normals, each at the origin.
	std::vector<uint64_t> words_of(const std::vector<Vector3> &p_normals) const {
		PackedVector3Array normals;
		for (const Vector3 &normal : p_normals) {
			normals.append(normal);
		}
		PackedVector3Array positions;
		positions.resize(normals.size());
		const Variant buffer = encode(positions, normals);
		EXPECT_EQ(buffer.get_type(), Variant::DICTIONARY);
		const PackedInt64Array words = Dictionary(buffer).get(String("normals"), Variant());
		std::vector<uint64_t> result;
		for (const int64_t word : words) {
			// The tangent's y is stored as at least 0x8000, so a word has its top bit set and
			// arrives as a negative int64_t; the cast brings back the same 64 bits.
			result.push_back(uint64_t(word));
		}
		return result;
	}

public:
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
};

TEST_F(MaterialsMorphNormalsTest, KnownNormalsGiveKnownWords) {
	EXPECT_EQ(words_of({ Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(0, 0, 0) }),
			(std::vector<uint64_t>{ 0x80007FFF7FFF7FFFu, 0xBFFF7FFF7FFFFFFFu, 0x80007FFFFFFFFFFFu, 0x8000000000000000u }));
}

TEST_F(MaterialsMorphNormalsTest, WordsMatchTheOctahedralMapBitForBit) {
	std::vector<Vector3> normals = {
		// Axis directions and signed zeros.
		Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, -1),
		Vector3(-0.0f, 0, 1), Vector3(0, -0.0f, -1), Vector3(-0.0f, -0.0f, -1), Vector3(-0.0f, -0.0f, -0.0f), Vector3(-1, -0.0f, 0),
		// The fold of every lower octant, and the upper ones.
		Vector3(1, 2, -3), Vector3(-1, 2, -3), Vector3(1, -2, -3), Vector3(-1, -2, -3), Vector3(1, 2, 3), Vector3(-1, -2, 3),
		// Lengths far from 1: the normal is not normalized first; squares overflow or vanish.
		Vector3(30, -40, 5), Vector3(1e30f, 0, 0), Vector3(0, 1e-30f, -1e-30f), Vector3(1e-20f, 1e-20f, 1e-20f), Vector3(1e20f, -1e20f, 1e20f),
	};
	// Pseudo-random directions and lengths.
	uint32_t state = 12345;
	auto next = [&state] {
		state = state * 1664525u + 1013904223u;
		return float(int32_t(state >> 8) - (1 << 23)) / float(1 << 22); // -2 .. 2
	};
	for (int i = 0; i < 4000; i++) {
		const float scale = std::ldexp(1.0f, int(next() * 30));
		normals.push_back(Vector3(next() * scale, next() * scale, next() * scale));
	}
	const std::vector<uint64_t> words = words_of(normals);
	ASSERT_EQ(words.size(), normals.size());
	for (size_t i = 0; i < normals.size(); i++) {
		const Vector3 &n = normals[i];
		EXPECT_EQ(words[i], expected_word(Vec{ n.x, n.y, n.z })) << "normal " << i << " (" << n.x << ", " << n.y << ", " << n.z << ")";
	}
}

TEST_F(MaterialsMorphNormalsTest, BoundsHoldEveryPositionWithASmallestExtent) {
	const PackedVector3Array same({ Vector3(1, 2, 3), Vector3(1, 2, 3) });
	const PackedVector3Array up({ Vector3(0, 0, 1), Vector3(0, 0, 1) });
	const Variant buffer = encode(same, up);
	ASSERT_EQ(buffer.get_type(), Variant::DICTIONARY);
	Array keys;
	keys.append(String("normals"));
	keys.append(String("bounds"));
	EXPECT_EQ(Dictionary(buffer).keys(), keys);
	// The two positions coincide, so each extent would be 0 and is raised to 1e-5.
	EXPECT_EQ(Dictionary(buffer)[String("bounds")], Variant(AABB(Vector3(1, 2, 3), Vector3(1e-5f, 1e-5f, 1e-5f))));

	// The smallest corner is (-3, -5, 0) and the greatest (1e8, 4, 0.5), put together from
	// different positions. Floats near 1e8 are 8 apart, so 1e8 + 3 rounds back to 1e8.
	const PackedVector3Array spread({ Vector3(1e8f, -1, 0), Vector3(-3, 4, 0.5f), Vector3(2, -5, 1e-6f) });
	const PackedVector3Array normals({ Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(1, 0, 0) });
	const Variant spread_buffer = encode(spread, normals);
	ASSERT_EQ(spread_buffer.get_type(), Variant::DICTIONARY);
	// The extent is subtracted in single precision.
	EXPECT_EQ(Dictionary(spread_buffer)[String("bounds")], Variant(AABB(Vector3(-3, -5, 0), Vector3(1e8f - -3.0f, 9, 0.5f))));
}

TEST_F(MaterialsMorphNormalsTest, RefusesEmptyMismatchedOversizedOrNonFiniteInput) {
	PackedVector3Array largest;
	largest.resize(1048576);
	PackedVector3Array normals = largest;
	normals.set(1048575, Vector3(0, 1, 0));
	EXPECT_EQ(encode(largest, normals).get_type(), Variant::DICTIONARY);
	// Both arrays grow by one, so their sizes still agree and the count of 1048577 is what refuses
	// the call.
	largest.append(Vector3());
	normals.append(Vector3());
	EXPECT_EQ(encode(largest, normals), Variant());

	const PackedVector3Array two({ Vector3(), Vector3() });
	EXPECT_EQ(encode(PackedVector3Array(), PackedVector3Array()), Variant());
	EXPECT_EQ(encode(two, PackedVector3Array({ Vector3() })), Variant());
	EXPECT_EQ(encode(PackedVector3Array({ Vector3() }), two), Variant());
	for (const float bad : { INF, -INF, NOT_A_NUMBER }) {
		// The bad value sits in the second element, so checking just the first would not be
		// enough.
		EXPECT_EQ(encode(PackedVector3Array({ Vector3(), Vector3(0, bad, 0) }), two), Variant());
		EXPECT_EQ(encode(two, PackedVector3Array({ Vector3(), Vector3(0, 0, bad) })), Variant());
	}
}

} // namespace
