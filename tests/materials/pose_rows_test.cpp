// Packing bone transforms into a buffer of four-float rows.

#include "material_binding.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <stand_in/engine_log.hpp>

#include <gtest/gtest.h>

#include <vector>

using namespace godot;

namespace {

// Basis rows (1, 2, 3), (4, 5, 6), (7, 8, 9) and origin (10, 11, 12), plus p_offset everywhere.
Transform3D counting_transform(float p_offset = 0.0f) {
	const float o = p_offset;
	// The constructor takes the nine basis values row by row and the origin last, whereas the
	// packed rows end with one origin component each: 10, 11 and 12 move to positions 3, 7 and 11.
	return Transform3D(1 + o, 2 + o, 3 + o, 4 + o, 5 + o, 6 + o, 7 + o, 8 + o, 9 + o, 10 + o, 11 + o, 12 + o);
}

// The twelve floats of counting_transform(p_offset) as rows.
std::vector<float> counting_rows(float p_offset = 0.0f) {
	std::vector<float> rows = { 1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12 };
	for (float &value : rows) {
		value += p_offset;
	}
	return rows;
}

// Counts up from p_value, so floats(26, 100) holds 100 to 125 and a float left alone by packing
// can be told by its value.
PackedFloat32Array floats(int64_t p_size, float p_value) {
	PackedFloat32Array buffer;
	buffer.resize(p_size);
	for (int64_t i = 0; i < p_size; i++) {
		buffer.set(i, p_value + float(i));
	}
	return buffer;
}

// Both parameters are Variants so that the refusal cases can pass wrong types.
Dictionary update(const Variant &p_base, const Variant &p_poses) {
	Dictionary entry;
	entry[String("base")] = p_base;
	entry[String("poses")] = p_poses;
	return entry;
}

Array poses(std::initializer_list<Variant> p_poses) {
	Array list;
	for (const Variant &pose : p_poses) {
		list.append(pose);
	}
	return list;
}

class MaterialsPoseRowsTest : public testing::Test {
protected:
	void SetUp() override { stand_in::clear_engine_messages(); }
	// Refused calls have to report through their result alone, without an engine message.
	void TearDown() override { EXPECT_TRUE(stand_in::engine_messages().empty()); }

	// Returns a Variant because the binding answers either a PackedFloat32Array or nil when it
	// refuses the call.
	Variant pack(const PackedFloat32Array &p_previous, std::initializer_list<Variant> p_updates) {
		Array updates;
		for (const Variant &entry : p_updates) {
			updates.append(entry);
		}
		return binding->pack_pose_rows(p_previous, updates);
	}

public:
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
};

// A transform takes three rows of four floats, so two of them fill floats 0 to 23 and the last two
// keep their old values.
TEST_F(MaterialsPoseRowsTest, EachTransformFillsThreeRowsFromItsBase) {
	const PackedFloat32Array previous = floats(26, 100); // six rows and two trailing floats
	const Variant packed = pack(previous, { update(int64_t(0), poses({ counting_transform(), counting_transform(20) })) });
	// Stops the test on a refusal, since nil would otherwise turn into an empty array below.
	ASSERT_EQ(packed.get_type(), Variant::PACKED_FLOAT32_ARRAY);
	const PackedFloat32Array rows = packed;
	ASSERT_EQ(rows.size(), 26);
	std::vector<float> expected = counting_rows();
	const std::vector<float> second = counting_rows(20);
	expected.insert(expected.end(), second.begin(), second.end());
	// Float 24 of the previous buffer, 100 + 24, followed by 125.
	expected.push_back(124);
	expected.push_back(125);
	EXPECT_EQ(std::vector<float>(rows.begin(), rows.end()), expected);
	// The new rows go into a separate buffer; the caller's is left as it was.
	EXPECT_EQ(previous, floats(26, 100));
}

// An update fits when its base is not negative and base + 3 * count is at most the number of whole
// rows, here 26 / 4 = 6. So 3 + 3 fits and 4 + 3 does not, and without poses a base of 6 fits but
// 7 does not.
TEST_F(MaterialsPoseRowsTest, UpdatesMustFitTheWholeRows) {
	const PackedFloat32Array previous = floats(26, 100); // six rows
	const Transform3D pose = counting_transform();
	struct Case {
		const char *name;
		// Counted in rows, not floats. The huge case, 2^62, times four floats is 2^64 and would
		// overflow int64_t, so a check on float offsets could wrap round and accept it.
		int64_t base;
		int count;
		bool fits;
	};
	const Case cases[] = {
		{ "two poses from row 0", 0, 2, true },
		{ "two poses from row 1", 1, 2, false },
		{ "one pose ending at the last row", 3, 1, true },
		{ "one pose past the last row", 4, 1, false },
		{ "no poses at the end", 6, 0, true },
		{ "no poses past the end", 7, 0, false },
		{ "a negative base", -1, 0, false },
		{ "a huge base", int64_t(1) << 62, 0, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Array list;
		for (int k = 0; k < c.count; k++) {
			list.append(pose);
		}
		const Variant packed = pack(previous, { update(c.base, list) });
		EXPECT_EQ(packed.get_type(), c.fits ? Variant::PACKED_FLOAT32_ARRAY : Variant::NIL);
	}
	// Fewer than four floats hold no row at all.
	EXPECT_EQ(pack(floats(3, 0), { update(int64_t(0), Array()) }), Variant(floats(3, 0)));
	// Three floats make zero whole rows: base 0 without poses still fits and gives a copy, while
	// base 1 is past the end.
	EXPECT_EQ(pack(floats(3, 0), { update(int64_t(1), Array()) }), Variant());
	EXPECT_EQ(previous, floats(26, 100));
}

// The first update fills rows 0 to 5 and the second rows 3 to 5, so the transform offset by 10
// vanishes completely from the result.
TEST_F(MaterialsPoseRowsTest, LaterUpdatesOverwriteEarlierOnes) {
	const PackedFloat32Array previous = floats(36, 0); // nine rows
	const Variant packed = pack(previous, {
													update(int64_t(0), poses({ counting_transform(), counting_transform(10) })),
													update(int64_t(3), poses({ counting_transform(50) })),
											});
	const PackedFloat32Array rows = packed;
	std::vector<float> expected = counting_rows();
	for (const float value : counting_rows(50)) {
		expected.push_back(value);
	}
	// Rows 6 to 8 belong to no update and keep their values, which equal their indices.
	for (int i = 24; i < 36; i++) {
		expected.push_back(float(i));
	}
	EXPECT_EQ(std::vector<float>(rows.begin(), rows.end()), expected);
	// No updates: an unchanged copy.
	EXPECT_EQ(pack(previous, {}), Variant(previous));
}

TEST_F(MaterialsPoseRowsTest, AnyMalformedUpdateRefusesTheWholeCall) {
	const PackedFloat32Array previous = floats(24, 0);
	// Fits the six rows by itself, so a nil result can only come from the entry after it.
	const Dictionary good = update(int64_t(0), poses({ counting_transform(5) }));
	// Holds valid poses but lacks the base key, which is not taken as row 0.
	Dictionary no_base;
	no_base[String("poses")] = Array();
	// Types are matched strictly: the float 0.0 is not taken for row 0, and a packed array is not
	// taken for an empty list of poses.
	const struct {
		const char *name;
		Variant entry;
	} cases[] = {
		{ "an Array for an update", Array() },
		{ "nil for an update", Variant() },
		{ "no base", no_base },
		{ "a float base", update(0.0, Array()) },
		{ "poses as a packed array", update(int64_t(0), PackedFloat32Array()) },
		{ "a Basis for a pose", update(int64_t(0), poses({ Basis() })) },
		{ "a pose after a transform that is nil", update(int64_t(0), poses({ counting_transform(), Variant() })) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// A well-formed update before the bad one is not written either.
		EXPECT_EQ(pack(previous, { good, c.entry }), Variant());
	}
	EXPECT_EQ(previous, floats(24, 0));
}

} // namespace
