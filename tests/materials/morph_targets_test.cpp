// Snapshots of the weighted morph targets and their blend on the processor.

#include "material_binding.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_vector3_array.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace godot;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// p_count vertices of values that differ by vertex, component and p_seed, with fractions that
// make single-precision rounding matter.
PackedVector3Array offsets(int64_t p_count, float p_seed) {
	PackedVector3Array vertices;
	for (int64_t j = 0; j < p_count; j++) {
		const float base = p_seed + float(j) * 0.37f;
		vertices.append(Vector3(base * 1.1f, -base / 3.0f, base * base * 0.01f + 1e-3f));
	}
	return vertices;
}

// The first p_count elements of p_array, in a new Array.
Array first(const Array &p_array, int64_t p_count) {
	Array prefix;
	for (int64_t i = 0; i < p_count; i++) {
		prefix.append(p_array[i]);
	}
	return prefix;
}

Array keys_of(std::initializer_list<const char *> p_keys) {
	Array keys;
	for (const char *key : p_keys) {
		keys.append(String(key));
	}
	return keys;
}

// One weights entry that refuses the call.
struct WeightCase {
	const char *name;
	Variant key;
	Variant weight;
};

// The blend one vertex and one component at a time, in the weights' key order.
std::pair<std::vector<Vector3>, std::vector<Vector3>> blend_by_hand(int64_t p_count, const std::vector<std::pair<int64_t, double>> &p_weights, const Array &p_frames, const Array &p_normals) {
	std::vector<Vector3> positions(static_cast<size_t>(p_count));
	std::vector<Vector3> normals(static_cast<size_t>(p_count));
	for (const auto &[index, weight] : p_weights) {
		// Narrowed before any product, so that the sums are built from single-precision weights.
		const float w = float(weight);
		const PackedVector3Array frame = p_frames[index];
		const PackedVector3Array normal = p_normals[index];
		for (int64_t j = 0; j < p_count; j++) {
			for (int axis = 0; axis < 3; axis++) {
				// Each target is added to what the targets before it left, starting from zero
				// vectors, so the order of p_weights decides the rounding. With no weights the
				// sums stay zero.
				positions[j][axis] = w * frame[j][axis] + positions[j][axis];
				normals[j][axis] = w * normal[j][axis] + normals[j][axis];
			}
		}
	}
	return { positions, normals };
}

// Copies into a vector so that gtest compares element by element with Vector3's ==, which allows
// no tolerance.
std::vector<Vector3> elements(const Variant &p_array) {
	const PackedVector3Array array = p_array;
	return std::vector<Vector3>(array.begin(), array.end());
}

// Long enough for blends of several thousand-vertex blocks.
constexpr int64_t FRAME_VERTICES = 2501;

class MaterialsMorphTargetsTest : public testing::Test {
protected:
	void SetUp() override {
		// Five targets, keys 0 to 4. Frames and normals start from different seeds, so a mix-up of
		// arrays or targets changes the values.
		for (int i = 0; i < 5; i++) {
			frames.append(offsets(FRAME_VERTICES, float(i) + 0.5f));
			normals.append(offsets(FRAME_VERTICES, float(i) - 7.25f));
		}
	}

	// p_count is a Variant so that a test can pass a wrong type, such as 3.0. The result refers to
	// the fixture's own two Arrays: an assignment to frames[i] is seen by the call, while
	// replacing the "frames" entry of the result leaves the fixture alone.
	Dictionary morph_set(const Variant &p_count, const Dictionary &p_weights) const {
		Dictionary input;
		input[String("count")] = p_count;
		input[String("weights")] = p_weights;
		input[String("frames")] = frames;
		input[String("normals")] = normals;
		return input;
	}

	static Dictionary weights_of(const std::vector<std::pair<int64_t, double>> &p_weights) {
		Dictionary weights;
		for (const auto &[index, weight] : p_weights) {
			// A Dictionary keeps its keys in order of insertion, and that is the order of
			// blending.
			weights[index] = weight;
		}
		return weights;
	}

public:
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Array frames;
	Array normals;
};

TEST_F(MaterialsMorphTargetsTest, BlendMatchesTheOneByOneSumBitForBit) {
	// The last set lists its keys as 4, 0, 3, 1, 2, so a blend in ascending key order could round
	// differently. The empty set expects zero vectors, not a refusal.
	const std::vector<std::vector<std::pair<int64_t, double>>> weight_sets = {
		{},
		{ { 2, 0.7 } },
		{ { 0, 0.5 }, { 1, 0.25 } },
		{ { 4, 0.1 }, { 0, -1.3 }, { 3, 2.0 }, { 1, 1.0 / 3.0 }, { 2, 1e-3 } },
	};
	for (const auto &weights : weight_sets) {
		// Counts on both sides of 4, 8, 1024 and 2048 leave different remainders for a blend that
		// works in groups or blocks. All but the last are shorter than the frames, of which only
		// the first count vertices are used.
		for (const int64_t count : { 1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 21, 1023, 1024, 1025, 2048, 2501 }) {
			SCOPED_TRACE(testing::Message() << weights.size() << " targets, " << count << " vertices");
			const Variant blend = binding->deform_morph(morph_set(count, weights_of(weights)));
			ASSERT_EQ(blend.get_type(), Variant::DICTIONARY);
			EXPECT_EQ(Dictionary(blend).keys(), keys_of({ "positions", "normals" }));
			const auto [positions, blended_normals] = blend_by_hand(count, weights, frames, normals);
			EXPECT_EQ(elements(Dictionary(blend)[String("positions")]), positions);
			EXPECT_EQ(elements(Dictionary(blend)[String("normals")]), blended_normals);
		}
	}
}

TEST_F(MaterialsMorphTargetsTest, TargetsAddUpInTheOrderOfTheWeightKeys) {
	// One vertex per frame is enough for a count of 1. Floats near 1e8 are 8 apart, so 1e8 + 1
	// rounds back to 1e8 and the order of the targets shows in the result.
	frames[0] = PackedVector3Array({ Vector3(1e8f, 0, 0) });
	frames[1] = PackedVector3Array({ Vector3(1, 0, 0) });
	frames[2] = PackedVector3Array({ Vector3(-1e8f, 0, 0) });
	// (1e8 - 1e8) + 1 is 1, where (1e8 + 1) - 1e8 would be 0.
	const Variant blend = binding->deform_morph(morph_set(int64_t(1), weights_of({ { 0, 1.0 }, { 2, 1.0 }, { 1, 1.0 } })));
	EXPECT_EQ(elements(Dictionary(blend)[String("positions")]), std::vector<Vector3>{ Vector3(1, 0, 0) });
	// Integer weights count; the weight is rounded to single precision.
	const Variant scaled = binding->deform_morph(morph_set(int64_t(1), weights_of({ { 1, 0.1 } })));
	EXPECT_EQ(elements(Dictionary(scaled)[String("positions")]), std::vector<Vector3>{ Vector3(0.1f * 1.0f, 0.1f * 0.0f, 0.1f * 0.0f) });
	// Built by hand because weights_of() stores its weights as doubles.
	Dictionary integer;
	integer[int64_t(1)] = int64_t(3);
	EXPECT_EQ(elements(Dictionary(binding->deform_morph(morph_set(int64_t(1), integer)))[String("positions")]), std::vector<Vector3>{ Vector3(3, 0, 0) });
}

TEST_F(MaterialsMorphTargetsTest, TargetsWithoutWeightOrFrameArePassedOver) {
	const std::vector<std::pair<int64_t, double>> kept = { { 1, 0.5 } };
	struct Case {
		const char *name;
		int64_t key;
		double weight;
	};
	// Each case adds one entry after key 1 and expects the blend of key 1 alone. Key 2 has a
	// frame, so only its weight can pass it over, and key -1 does not count back from the last
	// frame.
	const Case cases[] = {
		{ "a weight of 1e-6", 2, 1e-6 },
		{ "a weight of -1e-6", 2, -1e-6 },
		{ "a zero weight", 3, 0.0 },
		{ "a key past the frames", 7, 1.0 },
		{ "a negative key", -1, 1.0 },
	};
	const auto [positions, blended_normals] = blend_by_hand(FRAME_VERTICES, kept, frames, normals);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Dictionary weights = weights_of(kept);
		// Even 1e-6 would show: at vertex 2500 of frame 2 the base is 927.5 and z about 8602.6,
		// which would add about 0.0086 to a sum near 4292, where floats are about 0.0005 apart.
		weights[c.key] = c.weight;
		const Variant blend = binding->deform_morph(morph_set(FRAME_VERTICES, weights));
		ASSERT_EQ(blend.get_type(), Variant::DICTIONARY);
		EXPECT_EQ(elements(Dictionary(blend)[String("positions")]), positions);
		EXPECT_EQ(elements(Dictionary(blend)[String("normals")]), blended_normals);
	}
	// No vertices: two empty arrays.
	const Variant empty = binding->deform_morph(morph_set(int64_t(0), weights_of(kept)));
	EXPECT_TRUE(elements(Dictionary(empty)[String("positions")]).empty());
	EXPECT_TRUE(elements(Dictionary(empty)[String("normals")]).empty());
}

TEST_F(MaterialsMorphTargetsTest, MalformedMorphSetsAreRefused) {
	const Dictionary one = weights_of({ { 1, 0.5 } });
	EXPECT_EQ(binding->deform_morph(morph_set(int64_t(-1), one)), Variant());
	EXPECT_EQ(binding->deform_morph(morph_set(int64_t(1048577), one)), Variant());
	// A float count is refused even when it is whole. The next count, 2502, asks for more vertices
	// than the 2501 that a frame holds.
	EXPECT_EQ(binding->deform_morph(morph_set(3.0, one)), Variant());
	EXPECT_EQ(binding->deform_morph(morph_set(FRAME_VERTICES + 1, one)), Variant());
	Dictionary no_weights = morph_set(int64_t(1), one);
	// morph_set() builds a new Dictionary on each call, so erasing an entry does not touch the
	// other sets.
	no_weights.erase(String("weights"));
	EXPECT_EQ(binding->deform_morph(no_weights), Variant());
	Dictionary packed_frames = morph_set(int64_t(1), one);
	packed_frames[String("frames")] = PackedVector3Array();
	EXPECT_EQ(binding->deform_morph(packed_frames), Variant());

	const WeightCase cases[] = {
		{ "a float key", 1.0, 0.5 },
		{ "a text weight", int64_t(2), String("0.5") },
		{ "an infinite weight", int64_t(2), INF },
		{ "a weight that is not a number", int64_t(2), std::nan("") },
		{ "an infinite weight on a key past the frames", int64_t(9), -INF },
	};
	for (const WeightCase &c : cases) {
		SCOPED_TRACE(c.name);
		Dictionary weights = one;
		weights[c.key] = c.weight;
		EXPECT_EQ(binding->deform_morph(morph_set(int64_t(1), weights)), Variant());
	}
	// A target inside the frames needs its normals, both as vertex arrays.
	Dictionary three_normals = morph_set(int64_t(1), weights_of({ { 3, 1.0 } }));
	// Key 3 lies inside the five frames but past these three normals. That refuses the whole call,
	// whereas a key past the frames is passed over.
	three_normals[String("normals")] = first(normals, 3);
	EXPECT_EQ(binding->deform_morph(three_normals), Variant());
	frames[1] = Array();
	EXPECT_EQ(binding->deform_morph(morph_set(int64_t(1), one)), Variant());
}

TEST_F(MaterialsMorphTargetsTest, SnapshotKeepsWeightedTargetsAsOwnCopies) {
	Dictionary weights;
	weights[int64_t(4)] = 0.5;
	weights[int64_t(2)] = int64_t(1);
	weights[int64_t(1)] = 1e-6; // approximately zero
	weights[int64_t(5)] = 1.0; // past the frames
	weights[int64_t(-2)] = 1.0;
	weights[int64_t(0)] = -0.1;
	const Variant snapshot = binding->snapshot_morph(weights, frames, normals);
	ASSERT_EQ(snapshot.get_type(), Variant::DICTIONARY);
	const Dictionary taken = snapshot;
	EXPECT_EQ(taken.keys(), keys_of({ "weights", "frames", "normals" }));
	Dictionary expected_weights;
	// The kept targets are renumbered in key order: 4 becomes 0, 2 becomes 1 and 0 becomes 2, so
	// that the new keys index the snapshot's shorter arrays. Keys 1, 5 and -2 drop out.
	expected_weights[int64_t(0)] = 0.5;
	expected_weights[int64_t(1)] = 1.0; // a float, whatever it was read as
	expected_weights[int64_t(2)] = -0.1;
	EXPECT_EQ(taken[String("weights")], Variant(expected_weights));
	EXPECT_EQ(Dictionary(taken[String("weights")])[int64_t(1)].get_type(), Variant::FLOAT);
	const Array taken_frames = taken[String("frames")];
	const Array taken_normals = taken[String("normals")];
	ASSERT_EQ(taken_frames.size(), 3);
	ASSERT_EQ(taken_normals.size(), 3);
	const int64_t sources[] = { 4, 2, 0 };
	for (int d = 0; d < 3; d++) {
		EXPECT_EQ(taken_frames[d], frames[sources[d]]);
		EXPECT_EQ(taken_normals[d], normals[sources[d]]);
		// Copies of their own, not shared buffers.
		EXPECT_NE(PackedVector3Array(taken_frames[d]).ptr(), PackedVector3Array(frames[sources[d]]).ptr());
		// Converting a Variant to a packed array shares its storage, so equal pointers would mean
		// that the snapshot still uses the source's buffer.
		EXPECT_NE(PackedVector3Array(taken_normals[d]).ptr(), PackedVector3Array(normals[sources[d]]).ptr());
	}
	// Replaces the source of the snapshot's first frame; the expected values are generated again
	// from seed 4.5.
	frames[4] = PackedVector3Array();
	EXPECT_EQ(taken_frames[0], Variant(offsets(FRAME_VERTICES, 4.5f)));

	// Adding a count makes it a morph set.
	Dictionary input = taken.duplicate();
	input[String("count")] = FRAME_VERTICES;
	EXPECT_EQ(binding->deform_morph(input).get_type(), Variant::DICTIONARY);
}

TEST_F(MaterialsMorphTargetsTest, SnapshotRefusesMalformedTargetsButKeepsAnyWeight) {
	Dictionary infinite;
	// An infinite weight is not near zero, so its target is kept. The snapshot lets the value
	// through and deform_morph() refuses it later.
	infinite[int64_t(1)] = INF;
	const Variant snapshot = binding->snapshot_morph(infinite, frames, normals);
	ASSERT_EQ(snapshot.get_type(), Variant::DICTIONARY);
	Dictionary input = Dictionary(snapshot).duplicate();
	input[String("count")] = int64_t(1);
	EXPECT_EQ(binding->deform_morph(input), Variant());

	const WeightCase cases[] = {
		{ "a float key", 1.0, 0.5 },
		{ "a text key", String("1"), 0.5 },
		{ "a bool weight", int64_t(1), true },
	};
	for (const WeightCase &c : cases) {
		SCOPED_TRACE(c.name);
		Dictionary weights;
		weights[c.key] = c.weight;
		EXPECT_EQ(binding->snapshot_morph(weights, frames, normals), Variant());
	}
	Dictionary third;
	third[int64_t(3)] = 1.0;
	EXPECT_EQ(binding->snapshot_morph(third, frames, first(normals, 3)), Variant());
	// duplicate() makes a new outer Array, so the fixture's frames keep their entry 3. The size()
	// call then puts the integer 2 where a vertex array belongs.
	Array bad_frames = frames.duplicate();
	bad_frames[3] = offsets(2, 0).size();
	EXPECT_EQ(binding->snapshot_morph(third, bad_frames, normals), Variant());
	// The frame arrays' lengths are the blend's concern, not the snapshot's.
	Array short_frames = frames.duplicate();
	// An empty array has the right type and passes here, though a blend of one or more vertices
	// would refuse it as too short.
	short_frames[3] = PackedVector3Array();
	EXPECT_EQ(binding->snapshot_morph(third, short_frames, normals).get_type(), Variant::DICTIONARY);
}

} // namespace
