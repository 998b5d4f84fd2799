// Stepping the fog-of-war opacity grid towards targets derived from the explored mask.

#include "material_binding.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace godot;

namespace {

// Indexed by the number of explored cells in the 3×3 block around a grid cell. None gives 255,
// full fog, and all nine give 0, clear.
constexpr float TARGETS[10] = { 255, 226, 198, 169, 141, 113, 84, 56, 28, 0 };

// An explored mask drawn row by row: '#' explored, '.' not.
PackedByteArray mask_of(const std::vector<std::string> &p_rows) {
	PackedByteArray mask;
	for (const std::string &row : p_rows) {
		for (const char cell : row) {
			// Cells go in row by row, so the cell at column x and row y has index y * width + x.
			mask.append(cell == '#' ? 1 : 0);
		}
	}
	return mask;
}

PackedFloat32Array filled(int64_t p_size, float p_value) {
	PackedFloat32Array values;
	for (int64_t i = 0; i < p_size; i++) {
		values.append(p_value);
	}
	return values;
}

// A Dictionary keeps its keys in insertion order, so the result also shows the order in which
// cells were activated.
std::vector<int64_t> keys_of(const Dictionary &p_active) {
	std::vector<int64_t> keys;
	const Array list = p_active.keys();
	for (int64_t i = 0; i < list.size(); i++) {
		keys.push_back(list[i]);
	}
	return keys;
}

// A 4×3 mask under a 5×4 grid: column 4 and row 3 lie outside the mask, and the first row and
// column are border too.
class MaterialsFogOfWarTest : public testing::Test {
protected:
	// One column and one row more than the mask, so a rebuild can reach grid cells that have no
	// mask cell under them.
	static constexpr int WIDTH = 5;
	static constexpr int HEIGHT = 4;
	static constexpr int CELLS = WIDTH * HEIGHT;
	const Vector2i dimensions = Vector2i(4, 3);
	const Vector2i size = Vector2i(WIDTH, HEIGHT);

	// Starts from full fog at rest: opacities, targets and bytes at 255, quantized values at 1, no
	// reached indices and nothing active.
	void SetUp() override {
		PackedByteArray bytes;
		PackedFloat32Array quantized;
		for (int cell = 0; cell < CELLS; cell++) {
			bytes.append(255);
			quantized.append(1.0f);
		}
		packet[String("alpha")] = filled(CELLS, 255);
		packet[String("quantized")] = quantized;
		packet[String("bytes")] = bytes;
		packet[String("targets")] = filled(CELLS, 255);
		packet[String("indices")] = PackedInt32Array();
		// Stored by reference, so the in-place updates made by advance_fog show up in this member.
		packet[String("active")] = active;
	}

	Dictionary advance(const PackedByteArray &p_fog, bool p_rebuild, double p_attenuation) {
		return binding->advance_fog(packet, p_fog, dimensions, size, p_rebuild, p_attenuation);
	}

	// Stores the result back as the script does.
	void store(const Dictionary &p_result) {
		// "active" is left out because the call updates it in place, and "changed" because it
		// reports on a single step and is not part of the packet.
		for (const char *key : { "alpha", "quantized", "bytes", "targets", "indices" }) {
			packet[String(key)] = p_result[String(key)];
		}
	}

	PackedFloat32Array alpha() const { return packet[String("alpha")]; }

	// Leaves six interior cells: 6, 7, 8, 11, 12 and 13. The limits 4 and 3 are the mask's
	// dimensions written out.
	static bool is_border(int p_cell) {
		const int x = p_cell % WIDTH;
		const int y = p_cell / WIDTH;
		return x == 0 || y == 0 || x >= 4 || y >= 3;
	}

	// The explored mask cells within one step of grid cell p_cell, counted from the drawing.
	static int explored_around(const std::vector<std::string> &p_rows, int p_cell) {
		int count = 0;
		for (int y = 0; y < int(p_rows.size()); y++) {
			for (int x = 0; x < int(p_rows[y].size()); x++) {
				// Mask and grid share their origin, so coordinates compare directly. Searching the
				// whole drawing for each cell keeps this count independent of the neighbour walk
				// that a rebuild makes.
				if (p_rows[y][x] == '#' && std::abs(x - p_cell % WIDTH) <= 1 && std::abs(y - p_cell / WIDTH) <= 1) {
					count++;
				}
			}
		}
		return count;
	}

public:
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Dictionary packet;
	Dictionary active;
};

TEST_F(MaterialsFogOfWarTest, RebuildTargetsTheReachedCellsAndStepsThem) {
	const std::vector<std::string> explored = {
		"#...",
		"##..",
		"....",
	};
	const Dictionary result = advance(mask_of(explored), true, 0.5);
	ASSERT_FALSE(result.is_empty());
	Array result_keys;
	for (const char *key : { "alpha", "quantized", "bytes", "targets", "indices", "changed" }) {
		result_keys.append(String(key));
	}
	EXPECT_EQ(result.keys(), result_keys);

	// Cells in the order the mask first reached them, column by column around each explored cell.
	EXPECT_EQ(result[String("indices")], Variant(PackedInt32Array({ 0, 5, 1, 6, 10, 11, 2, 7, 12 })));
	const PackedFloat32Array targets = result[String("targets")];
	const PackedFloat32Array alpha = result[String("alpha")];
	const PackedFloat32Array quantized = result[String("quantized")];
	const PackedByteArray bytes = result[String("bytes")];
	for (int cell = 0; cell < CELLS; cell++) {
		SCOPED_TRACE(testing::Message() << "cell " << cell);
		// Cell 6 has three explored cells around it, so its target is 169 and half the distance
		// from 255 leaves 212. Cell 7 has one: target 226, opacity 240.5 and byte 240, as the
		// fraction is dropped.
		const float target = TARGETS[explored_around(explored, cell)];
		EXPECT_EQ(targets[cell], target);
		EXPECT_EQ(alpha[cell], target == 255 ? 255.0f : (255.0f - target) * 0.5f + target);
		// Border cells move their opacity like the others but still show a byte of 255 and a
		// quantized value of 1.
		const uint8_t byte = is_border(cell) ? 255 : uint8_t(alpha[cell]);
		EXPECT_EQ(bytes[cell], byte);
		EXPECT_EQ(quantized[cell], is_border(cell) ? 1.0f : float(double(byte) / 255.0));
	}
	EXPECT_EQ(targets[6], 169.0f); // three explored cells around it
	EXPECT_EQ(targets[2], 226.0f);
	EXPECT_EQ(result[String("changed")], Variant(true));
	// The packet's "active" is updated in place, in cell order; its arrays are not.
	EXPECT_EQ(keys_of(active), (std::vector<int64_t>{ 0, 1, 2, 5, 6, 7, 10, 11, 12 }));
	EXPECT_EQ(packet[String("alpha")], Variant(filled(CELLS, 255)));
}

TEST_F(MaterialsFogOfWarTest, PlainStepsMoveOnlyActiveCellsUntilTheyArrive) {
	const PackedByteArray lone = mask_of({ "....", ".#..", "...." });
	// The rebuild call also takes the first step, so the loop below starts from opacities that
	// have already moved.
	store(advance(lone, true, 0.25));
	const PackedFloat32Array targets = packet[String("targets")];
	const PackedInt32Array indices = packet[String("indices")];
	EXPECT_EQ(indices, PackedInt32Array({ 0, 5, 10, 1, 6, 11, 2, 7, 12 }));

	// Cell 6 sits on the lone explored cell: 255 towards 226 by a quarter of the distance left.
	float expected = (255.0f - 226.0f) * 0.25f + 226.0f;
	// Runs until the call has removed each cell that arrived. The bound of 200 ends the test if a
	// cell never does.
	for (int frame = 0; !active.is_empty(); frame++) {
		ASSERT_LT(frame, 200);
		SCOPED_TRACE(testing::Message() << "frame " << frame);
		const PackedByteArray bytes_before = packet[String("bytes")];
		ASSERT_EQ(alpha()[6], expected);
		const Dictionary result = advance(PackedByteArray(lone), false, 0.25);
		// Without a rebuild the targets and indices come back as they were.
		EXPECT_EQ(result[String("targets")], Variant(targets));
		EXPECT_EQ(result[String("indices")], Variant(indices));
		const float next = (expected - 226.0f) * 0.25f + 226.0f;
		// Attenuation is the share of the distance that remains: 233.25, then 227.8125, then
		// 226.453125. Near 226 floats are 2^-16 apart, so the remainder soon rounds away and the
		// cell lands exactly on its target.
		expected = next <= 226.0f ? 226.0f : next;
		const PackedByteArray bytes = result[String("bytes")];
		// The flag follows the bytes and not the opacities. A step from 226.45 to 226.11 moves the
		// cell, but its byte stays 226.
		EXPECT_EQ(result[String("changed")], Variant(bytes != bytes_before));
		EXPECT_EQ(bytes[6], uint8_t(expected));
		store(result);
	}
	EXPECT_EQ(alpha()[6], 226.0f);
	// Cells the mask never reached were never active and never moved.
	EXPECT_EQ(alpha()[18], 255.0f);

	// Nothing active and no rebuild: the arrays come back unchanged.
	const Dictionary idle = advance(lone, false, 0.25);
	EXPECT_EQ(idle[String("alpha")], packet[String("alpha")]);
	EXPECT_EQ(idle[String("bytes")], packet[String("bytes")]);
	EXPECT_EQ(idle[String("changed")], Variant(false));
}

TEST_F(MaterialsFogOfWarTest, AnActiveCellWhoseByteStaysLeavesChangedFalse) {
	PackedFloat32Array alpha = filled(CELLS, 255);
	alpha.set(6, 100.9f);
	PackedFloat32Array targets = filled(CELLS, 255);
	targets.set(6, 100.0f);
	PackedByteArray bytes = packet[String("bytes")];
	bytes.set(6, 100);
	PackedFloat32Array quantized = packet[String("quantized")];
	quantized.set(6, float(100.0 / 255.0)); // never equal to 100 / 255 in double: stored again
	// The arrays above are values taken out of the packet, so edits to them reach the call only
	// once they are stored back.
	packet[String("alpha")] = alpha;
	packet[String("targets")] = targets;
	packet[String("bytes")] = bytes;
	packet[String("quantized")] = quantized;
	active[int64_t(6)] = true;
	// The mask is blank but has the right size. Without a rebuild its content does not affect the
	// targets.
	const Dictionary result = advance(mask_of({ "....", "....", "...." }), false, 0.5);
	EXPECT_EQ(PackedFloat32Array(result[String("alpha")])[6], (100.9f - 100.0f) * 0.5f + 100.0f);
	// Opacity drops from 100.9 to about 100.45, and both truncate to 100. The cell is still above
	// its target, so it also stays active.
	EXPECT_EQ(result[String("changed")], Variant(false));
	EXPECT_EQ(PackedFloat32Array(result[String("quantized")])[6], float(100.0 / 255.0));
	EXPECT_EQ(keys_of(active), std::vector<int64_t>{ 6 });
}

TEST_F(MaterialsFogOfWarTest, AttenuationZeroArrivesAtOnceAndBorderCellsShowFullFog) {
	PackedFloat32Array alpha = filled(CELLS, 255);
	// Its target is 0, so the opacity reaches 0 while the byte and quantized value keep showing
	// full fog.
	alpha.set(0, 40); // a border cell
	alpha.set(7, 12);
	// Its byte still holds 255 from SetUp. The step has to write 30 although the opacity has no
	// distance left to cover.
	alpha.set(8, 30); // already at its target
	PackedFloat32Array targets = filled(CELLS, 255);
	targets.set(0, 0);
	// This target lies above the opacity of 12, so arrival has to work for rising cells too.
	targets.set(7, 200);
	targets.set(8, 30);
	packet[String("alpha")] = alpha;
	packet[String("targets")] = targets;
	active[int64_t(0)] = true;
	active[int64_t(7)] = true;
	active[int64_t(8)] = true;
	const Dictionary result = advance(mask_of({ "....", "....", "...." }), false, 0.0);
	const PackedFloat32Array moved = result[String("alpha")];
	EXPECT_EQ(moved[0], 0.0f);
	EXPECT_EQ(moved[7], 200.0f);
	EXPECT_EQ(PackedByteArray(result[String("bytes")])[0], 255);
	EXPECT_EQ(PackedFloat32Array(result[String("quantized")])[0], 1.0f);
	EXPECT_EQ(PackedByteArray(result[String("bytes")])[7], 200);
	EXPECT_EQ(PackedByteArray(result[String("bytes")])[8], 30);
	// All three cells arrived in the one step, including the one that started at its target.
	EXPECT_TRUE(active.is_empty());
}

TEST_F(MaterialsFogOfWarTest, NeighbourCountsGiveTheTargetTable) {
	// Grid cell (1, 1) of a 3×3 mask under a 4×4 grid, with n of its nine neighbours explored.
	for (int n = 0; n <= 9; n++) {
		SCOPED_TRACE(testing::Message() << n << " explored");
		// Explored cells fill the block in reading order, so the count goes up by one per pass
		// whichever neighbour is added.
		std::string cells(9, '.');
		for (int i = 0; i < n; i++) {
			cells[i] = '#';
		}
		Dictionary fog;
		fog[String("alpha")] = filled(16, 255);
		fog[String("quantized")] = filled(16, 1);
		PackedByteArray bytes;
		bytes.resize(16);
		fog[String("bytes")] = bytes;
		fog[String("targets")] = filled(16, 255);
		fog[String("indices")] = PackedInt32Array({ 5 }); // reached before, so visited at n = 0
		fog[String("active")] = Dictionary();
		// An attenuation of 1 keeps the whole distance, so the opacities stay put and the pass is
		// about the targets alone.
		const Dictionary result = binding->advance_fog(fog, mask_of({ cells.substr(0, 3), cells.substr(3, 3), cells.substr(6, 3) }), Vector2i(3, 3), Vector2i(4, 4), true, 1.0);
		EXPECT_EQ(PackedFloat32Array(result[String("targets")])[5], TARGETS[n]);
	}
}

TEST_F(MaterialsFogOfWarTest, ACellNoLongerReachedFallsBackToFullFog) {
	// An attenuation of 0 brings the reached cells to 226 within the rebuild call, giving cell 6 a
	// cleared state to fall back from.
	store(advance(mask_of({ "....", ".#..", "...." }), true, 0.0));
	ASSERT_EQ(alpha()[6], 226.0f);
	const Dictionary result = advance(mask_of({ "....", "....", "...#" }), true, 0.5);
	const PackedFloat32Array targets = result[String("targets")];
	EXPECT_EQ(targets[6], 255.0f);
	// Rises from 226 by half of the 29 still missing, to 240.5.
	EXPECT_EQ(PackedFloat32Array(result[String("alpha")])[6], 255.0f - (255.0f - 226.0f) * 0.5f);
	// The list holds just the cells reached by the new mask. Cell 6 has left it, though its target
	// was put back to 255 in the same call. The explored corner also reaches column 4 and row 3,
	// outside the mask.
	EXPECT_EQ(result[String("indices")], Variant(PackedInt32Array({ 7, 12, 17, 8, 13, 18, 9, 14, 19 })));
	EXPECT_EQ(targets[13], 226.0f);
}

TEST_F(MaterialsFogOfWarTest, InvalidInputIsRefusedAndChangesNothing) {
	const PackedByteArray fog = mask_of({ ".#..", "....", "...." });
	// The range checks on opacity and target apply to active cells, so one has to be active for
	// those rows to fail.
	active[int64_t(6)] = true;
	// A deep copy, so that a change inside the nested "active" Dictionary would show in the
	// comparison at the end.
	const Dictionary original = packet.duplicate(true);
	struct GridCase {
		const char *name;
		Vector2i dimensions;
		Vector2i size;
		int64_t fog_size;
		double attenuation;
	};
	// The mask size in each row fits its dimensions, 12 for 4×3 and 0 for a zero width, except in
	// the last row. The other rows therefore fail for the reason they name.
	const GridCase grids[] = {
		{ "a grid narrower than the mask", Vector2i(4, 3), Vector2i(3, 4), 12, 0.5 },
		{ "a grid shorter than the mask", Vector2i(4, 3), Vector2i(5, 2), 12, 0.5 },
		{ "a zero mask width", Vector2i(0, 3), Vector2i(5, 4), 0, 0.5 },
		{ "a negative grid height", Vector2i(4, 3), Vector2i(5, -4), 12, 0.5 },
		{ "an infinite attenuation", Vector2i(4, 3), Vector2i(5, 4), 12, std::numeric_limits<double>::infinity() },
		{ "an attenuation that is not a number", Vector2i(4, 3), Vector2i(5, 4), 12, std::nan("") },
		{ "a mask of the wrong size", Vector2i(4, 3), Vector2i(5, 4), 11, 0.5 },
	};
	for (const GridCase &c : grids) {
		SCOPED_TRACE(c.name);
		PackedByteArray sized = fog;
		// Resizes this row's copy and leaves fog at 12 bytes for the next one.
		sized.resize(c.fog_size);
		EXPECT_TRUE(binding->advance_fog(packet, sized, c.dimensions, c.size, true, c.attenuation).is_empty());
	}

	PackedFloat32Array wild = filled(CELLS, 255);
	wild.set(6, 256.0f);
	const struct {
		const char *name;
		const char *key;
		Variant value;
	} packets[] = {
		{ "alpha missing", "alpha", Variant() },
		{ "alpha as doubles", "alpha", PackedFloat64Array() },
		{ "bytes as floats", "bytes", filled(CELLS, 255) },
		{ "indices as an Array", "indices", Array() },
		{ "active as an Array", "active", Array() },
		{ "quantized one short", "quantized", filled(CELLS - 1, 1) },
		{ "targets one long", "targets", filled(CELLS + 1, 255) },
		{ "an active cell's alpha above 255", "alpha", wild },
		{ "an active cell's target above 255", "targets", wild },
		{ "an index of N", "indices", PackedInt32Array({ 0, CELLS }) },
		{ "a negative index", "indices", PackedInt32Array({ -1 }) },
	};
	for (const auto &c : packets) {
		SCOPED_TRACE(c.name);
		// The copy is shallow and still shares "active" with the packet, so a refused call that
		// had begun to update it would be caught at the end.
		Dictionary bad = packet.duplicate();
		bad[String(c.key)] = c.value;
		// Removes the key, so the row tests a missing entry and not one holding nil.
		if (c.value.get_type() == Variant::NIL) {
			bad.erase(String(c.key));
		}
		EXPECT_TRUE(binding->advance_fog(bad, fog, dimensions, size, true, 0.5).is_empty());
	}
	// Keys have to be ints from 0 to 19. The float 3.0 is refused although it is a whole number,
	// and so is a String of digits.
	for (const Variant &key : { Variant(3.0), Variant(int64_t(CELLS)), Variant(int64_t(-1)), Variant(String("6")) }) {
		SCOPED_TRACE(key.stringify().utf8().get_data());
		active[key] = true;
		EXPECT_TRUE(advance(fog, true, 0.5).is_empty());
		// Taken out again so that each pass has a single bad key and the final comparison finds
		// the packet as it began.
		active.erase(key);
	}
	// A read-only "active" cannot be updated in place.
	Dictionary frozen = active.duplicate();
	// Done on a duplicate, since a read-only Dictionary cannot be made writable again and the
	// fixture's own is still needed.
	frozen.make_read_only();
	Dictionary frozen_packet = packet.duplicate();
	frozen_packet[String("active")] = frozen;
	EXPECT_TRUE(binding->advance_fog(frozen_packet, fog, dimensions, size, true, 0.5).is_empty());

	EXPECT_TRUE(Variant(packet).hash_compare(Variant(original)));
	EXPECT_EQ(keys_of(active), std::vector<int64_t>{ 6 });
}

TEST_F(MaterialsFogOfWarTest, ARebuildMayActivateCellsOfAnyOpacity) {
	// Opacities of inactive cells are never checked; once a rebuild activates them, their bytes are
	// still bytes: held to 0..255, and full fog for one that is not a number.
	PackedFloat32Array alpha = filled(CELLS, 255);
	alpha.set(6, 300.0f);
	alpha.set(7, -5.0f);
	alpha.set(8, std::numeric_limits<float>::quiet_NaN());
	packet[String("alpha")] = alpha;
	// An attenuation of 1 leaves the opacities where they were, so the bytes below come straight
	// from 300, -5 and NaN.
	const Dictionary result = advance(mask_of({ "....", ".###", "...." }), true, 1.0);
	ASSERT_FALSE(result.is_empty());
	const PackedByteArray bytes = result[String("bytes")];
	EXPECT_EQ(bytes[6], 255);
	EXPECT_EQ(bytes[7], 0);
	EXPECT_EQ(bytes[8], 255);
	EXPECT_TRUE(std::isnan(PackedFloat32Array(result[String("alpha")])[8]));
	// NaN never compares as having reached a target, so the cell is not dropped from the active
	// set.
	EXPECT_TRUE(active.has(int64_t(8)));
}

} // namespace
