// The candidate index and item candidates through the test host, as the scripts call them:
// configure_candidates and its refusals, candidates, candidate_index_stats, and item_candidates
// with the caller's own entry Dictionaries.

#include "bound_kernel.hpp"
#include "face_dictionaries.hpp"
#include "script_arrays.hpp"
#include "test_faces.hpp"

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>
#include <godot_cpp/variant/vector3i.hpp>
#include <godot_cpp/variant/packed_int64_array.hpp>

#include <gdextension_interface.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>

namespace {

using kernel_test::array_of;
using godot::AABB;
using godot::Array;
using godot::Basis;
using godot::Dictionary;
using godot::String;
using godot::Variant;
using godot::Vector2i;
using godot::Vector3;
using test_host::Engine;

// A float, since it fills Vector3 components, which are single precision in the default build.
constexpr float INF = std::numeric_limits<float>::infinity();

// One face is enough, but there must be one: with an empty face table a query answers an empty
// Array whatever the buckets hold.
Array one_floor() {
	return array_of({ kernel_test::face_dictionary(kernel_test::floor_face(0.0f)) });
}

// Cell (0, 0) holds 5, 3, 5 in the script's order; (1, 0) holds 3 and 1; (-1, 2) holds 8.
Dictionary three_buckets() {
	Dictionary buckets;
	// Index 5 sits twice in this cell and 3 sits in two cells, so the tests can tell a stored
	// list, which keeps repeats, from a union, which drops them.
	buckets[Vector2i(0, 0)] = array_of({ 5, 3, 5 });
	buckets[Vector2i(1, 0)] = array_of({ 3, 1 });
	buckets[Vector2i(-1, 2)] = array_of({ 8 });
	return buckets;
}

// The declared box is thin in Y, so a query from y 11 to 12 already lies outside it.
const Vector3 BOUNDS_MINIMUM{ -100, -10, -100 };
const Vector3 BOUNDS_MAXIMUM{ 100, 10, 100 };

// Each test starts with faces loaded but no index. The order matters: configure drops the index,
// so configure_candidates has to follow it.
class kernel_candidates : public kernel_test::BoundKernel {
protected:
	void SetUp() override {
		BoundKernel::SetUp();
		ASSERT_EQ(Engine::call(kernel, "configure", one_floor()), Variant(true));
	}

	Variant configure_candidates(const Dictionary &p_buckets, Vector3 p_minimum = BOUNDS_MINIMUM, Vector3 p_maximum = BOUNDS_MAXIMUM) {
		return Engine::call(kernel, "configure_candidates", p_buckets, p_minimum, p_maximum);
	}
	// Nil means there is no index or the box was refused; an empty Array means the query was valid
	// and found nothing. The tests compare with Variant() and Variant(Array()) to keep the two
	// apart.
	Variant candidates(Vector3 p_minimum, Vector3 p_maximum) { return Engine::call(kernel, "candidates", p_minimum, p_maximum); }
	Dictionary stats() { return Engine::call(kernel, "candidate_index_stats"); }
};

TEST_F(kernel_candidates, answers_nil_until_configured_and_again_after_configure) {
	EXPECT_EQ(candidates({ 0, 0, 0 }, { 1, 1, 1 }), Variant());
	ASSERT_EQ(configure_candidates(three_buckets()), Variant(true));
	EXPECT_EQ(candidates({ 0, 0, 0 }, { 1, 1, 1 }), Variant(array_of({ 5, 3, 5 })));
	// Loading faces drops the buckets even when the faces are the same, so the query that just
	// answered goes back to nil.
	ASSERT_EQ(Engine::call(kernel, "configure", one_floor()), Variant(true));
	EXPECT_EQ(candidates({ 0, 0, 0 }, { 1, 1, 1 }), Variant());
	EXPECT_EQ(stats()["buckets"], Variant(int64_t(0)));
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_candidates, answers_single_cells_as_stored_and_unions_sorted) {
	ASSERT_EQ(configure_candidates(three_buckets()), Variant(true));
	// Cells are 8 units wide in X and Z, so 0.5 to 7 stays in cell (0, 0) and its list comes back
	// in stored order, repeat included.
	EXPECT_EQ(candidates({ 0.5, 0, 0.5 }, { 7, 1, 7 }), Variant(array_of({ 5, 3, 5 })));
	// A maximum x of 8 already belongs to cell (1, 0), so 5, 3, 5 is joined with 3, 1.
	EXPECT_EQ(candidates({ 0, 0, 0 }, { 8, 1, 0 }), Variant(array_of({ 1, 3, 5 })));
	// x covers cells -1 to 1 and z covers 0 to 2, which takes in (-1, 2) and its 8. Rounding -0.5
	// toward zero instead of down would lose that cell.
	EXPECT_EQ(candidates({ -0.5, 0, 0 }, { 9, 1, 16 }), Variant(array_of({ 1, 3, 5, 8 })));
	EXPECT_EQ(candidates({ 50, 0, 50 }, { 51, 1, 51 }), Variant(Array())); // no bucket
	// A huge box walks the buckets and answers the same union.
	EXPECT_EQ(candidates({ -99, 0, -99 }, { 99, 1, 99 }), Variant(array_of({ 1, 3, 5, 8 })));
	// Both boxes cover cells -1 to 1 in X and 0 to 2 in Z: -8 and -1 fall in cell -1, 8 and 15.9
	// in cell 1, 16 and 23.9 in cell 2.
	EXPECT_EQ(candidates({ -8, 0, 0 }, { 8, 1, 16 }), candidates({ -1, -1, 0 }, { 15.9, 1, 23.9 }));
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_candidates, refuses_bad_boxes_but_answers_empty_for_boxes_beyond_the_bounds) {
	ASSERT_EQ(configure_candidates(three_buckets()), Variant(true));
	EXPECT_EQ(candidates({ 0, 2, 0 }, { 1, 1, 1 }), Variant()); // minimum.y above maximum.y
	// Minimum and maximum agree here, so a check of their order alone would let the infinity
	// through.
	EXPECT_EQ(candidates({ 0, INF, 0 }, { 1, INF, 1 }), Variant());
	// 1e12 / 8 is 1.25e11. The box also overlaps the declared bounds, so it cannot be dismissed as
	// a miss.
	EXPECT_EQ(candidates({ 0, 0, 0 }, { 1e12, 1, 1 }), Variant()); // a cell beyond 2147483647
	// These cells are out of range too, yet the answer is empty and not nil: the test against the
	// declared bounds has to come before the cell range test.
	EXPECT_EQ(candidates({ 1e12, 0, 0 }, { 2e12, 1, 1 }), Variant(Array())); // wholly beyond the bounds
	EXPECT_EQ(candidates({ 0, 11, 0 }, { 1, 12, 1 }), Variant(Array())); // above the bounds in Y
	// Emptying the face table also drops the index, so the buckets are loaded again before the
	// query.
	ASSERT_EQ(Engine::call(kernel, "configure", Array()), Variant(true));
	ASSERT_EQ(configure_candidates(three_buckets()), Variant(true));
	EXPECT_EQ(candidates({ 0, 0, 0 }, { 1, 1, 1 }), Variant(Array())); // no faces
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_candidates, stats_count_buckets_and_stored_indices) {
	ASSERT_EQ(configure_candidates(three_buckets()), Variant(true));
	const Dictionary counted = stats();
	EXPECT_EQ(counted.keys(), array_of({ "buckets", "indices", "index_vector_capacity_bytes" }));
	EXPECT_EQ(counted["buckets"], Variant(int64_t(3)));
	// Repeats count: 3 + 2 + 1 stored entries, not the 4 distinct indices.
	EXPECT_EQ(counted["indices"], Variant(int64_t(6)));
	// 6 indices at 8 bytes each, with no spare capacity. Growing the list of 3 by doubling would
	// leave room for 4 and raise the sum to 56.
	EXPECT_EQ(counted["index_vector_capacity_bytes"], Variant(int64_t(48)));
}

TEST_F(kernel_candidates, stored_lists_keep_duplicates_and_out_of_range_indices) {
	Dictionary buckets;
	// Loading does not compare indices with the face table, which holds one face here, so a caller
	// has to expect entries that name no face.
	buckets[Vector2i(0, 0)] = array_of({ -4, 1000000, 0, 0 });
	// An empty list still counts as a bucket, hence 2 buckets but 4 indices.
	buckets[Vector2i(3, 3)] = Array();
	ASSERT_EQ(configure_candidates(buckets), Variant(true));
	EXPECT_EQ(candidates({ 1, 0, 1 }, { 2, 1, 2 }), Variant(array_of({ -4, 1000000, 0, 0 })));
	EXPECT_EQ(stats()["buckets"], Variant(int64_t(2)));
	EXPECT_EQ(stats()["indices"], Variant(int64_t(4)));
}

TEST_F(kernel_candidates, a_refused_load_leaves_the_index_empty_and_unconfigured) {
	// Bucket cases add one fault beside three good buckets. Types must match exactly: 3.0 is
	// refused although it equals 3, and a packed array is refused even when empty.
	const struct {
		const char *what;
		std::function<void(Dictionary &)> spoil;
		// The defaults let bucket cases leave out the box; the bound cases pass a spoiler that
		// does nothing.
		Vector3 minimum = BOUNDS_MINIMUM;
		Vector3 maximum = BOUNDS_MAXIMUM;
	} cases[] = {
		{ "the float 3.0 for an index", [](Dictionary &b) { b[Vector2i(4, 4)] = array_of({ 3.0 }); } },
		{ "a String index", [](Dictionary &b) { b[Vector2i(4, 4)] = array_of({ "3" }); } },
		{ "a Vector2 cell", [](Dictionary &b) { b[godot::Vector2(4, 4)] = array_of({ 3 }); } },
		{ "a Vector3i cell", [](Dictionary &b) { b[godot::Vector3i(4, 4, 0)] = array_of({ 3 }); } },
		{ "a packed array of indices", [](Dictionary &b) { b[Vector2i(4, 4)] = godot::PackedInt64Array(); } },
		{ "a nil value", [](Dictionary &b) { b[Vector2i(4, 4)] = Variant(); } },
		{ "an infinite bound", [](Dictionary &) {}, { -INF, 0, 0 } },
		{ "a NaN bound", [](Dictionary &) {}, BOUNDS_MINIMUM, { 1, std::nan(""), 1 } },
	};
	for (const auto &c : cases) {
		// A working index comes first; without it, the nil below could not show that a refused
		// load also discards the earlier one.
		ASSERT_EQ(configure_candidates(three_buckets()), Variant(true));
		ASSERT_EQ(candidates({ 0, 0, 0 }, { 1, 1, 1 }), Variant(array_of({ 5, 3, 5 })));
		Dictionary buckets = three_buckets();
		c.spoil(buckets);
		EXPECT_EQ(configure_candidates(buckets, c.minimum, c.maximum), Variant(false)) << c.what;
		EXPECT_EQ(candidates({ 0, 0, 0 }, { 1, 1, 1 }), Variant()) << c.what;
		// The refused load contained good buckets, so zero shows that none of them was kept.
		EXPECT_EQ(stats()["buckets"], Variant(int64_t(0))) << c.what;
		EXPECT_EQ(stats()["indices"], Variant(int64_t(0))) << c.what;
	}
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_candidates, an_inverted_declared_box_is_accepted_and_every_query_misses) {
	// The declared minimum is now (100, 10, 100), and a query ending at 1 falls short of it.
	// Unlike a query box, a declared box is not refused for its order.
	ASSERT_EQ(configure_candidates(three_buckets(), BOUNDS_MAXIMUM, BOUNDS_MINIMUM), Variant(true));
	EXPECT_EQ(candidates({ 0, 0, 0 }, { 1, 1, 1 }), Variant(Array()));
}

// Item entries as the scripts build them.
Dictionary item(Vector3 p_position, AABB p_bounds = AABB(Vector3(0, 0, 0), Vector3(0.5, 0.5, 0.5)), Basis p_basis = Basis()) {
	Dictionary entry;
	// An entry takes part when collideable is true as a Variant and geometry is present and not
	// nil. Position, basis and bounds must then have the types set here and finite components.
	entry["collideable"] = true;
	entry["geometry"] = String("crate");
	entry["position"] = p_position;
	entry["basis"] = p_basis;
	entry["bounds"] = p_bounds;
	return entry;
}

class kernel_items : public kernel_candidates {
protected:
	// Answers nil when the call is refused, otherwise the entries whose world box meets the query,
	// in the order given.
	Variant items(const Array &p_entries, Vector3 p_minimum, Vector3 p_maximum) {
		return Engine::call(kernel, "item_candidates", p_entries, p_minimum, p_maximum);
	}
};

TEST_F(kernel_items, a_small_item_spans_its_generous_box) {
	// The bounds alone would end at (10.5, 0.5, 10.5); the box tested against reaches further, so
	// a query can match outside the item's own bounds.
	const Array entries = array_of({ item({ 10, 0, 10 }) });
	// The world box runs from (8, 0, 8) to (12, 2, 12); touching counts.
	EXPECT_EQ(items(entries, { 12, 2, 12 }, { 20, 20, 20 }), Variant(entries));
	EXPECT_EQ(items(entries, { 0, -5, 0 }, { 8, 0, 8 }), Variant(entries));
	// Each of these three misses passes the box by 0.01 on one axis and overlaps it on the other
	// two, so a dropped axis test would show.
	EXPECT_EQ(items(entries, { 12.01, 0, 10 }, { 20, 1, 11 }), Variant(Array()));
	EXPECT_EQ(items(entries, { 9, 2.01, 9 }, { 10, 3, 10 }), Variant(Array()));
	EXPECT_EQ(items(entries, { 9, 0, 0 }, { 10, 1, 7.99 }), Variant(Array()));
	EXPECT_EQ(items(Array(), { -1e9, -1e9, -1e9 }, { 1e9, 1e9, 1e9 }), Variant(Array()));
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_items, entries_that_do_not_take_part_need_no_other_key) {
	const struct {
		const char *what;
		std::function<void(Dictionary &)> change;
	} cases[] = {
		{ "no collideable", [](Dictionary &e) { e.erase("collideable"); } },
		{ "collideable false", [](Dictionary &e) { e["collideable"] = false; } },
		{ "collideable 0", [](Dictionary &e) { e["collideable"] = 0; } },
		{ "collideable nil", [](Dictionary &e) { e["collideable"] = Variant(); } },
		{ "collideable empty String", [](Dictionary &e) { e["collideable"] = String(); } },
		{ "no geometry", [](Dictionary &e) { e.erase("geometry"); } },
		{ "geometry nil", [](Dictionary &e) { e["geometry"] = Variant(); } },
	};
	for (const auto &c : cases) {
		Dictionary skipped = item({ 0, 0, 0 });
		c.change(skipped);
		skipped["basis"] = godot::Transform3D(); // malformed, but never read
		// In an entry that takes part, either fault refuses the whole call, so collideable and
		// geometry have to be checked before the other keys are read.
		skipped.erase("position");
		const Dictionary taken = item({ 0, 0, 0 });
		EXPECT_EQ(items(array_of({ skipped, taken }), { -1, -1, -1 }, { 1, 1, 1 }), Variant(array_of({ taken }))) << c.what;
	}
	// A String that is not empty, or a non-zero number, is true.
	Dictionary by_text = item({ 0, 0, 0 });
	by_text["collideable"] = String("no");
	Dictionary by_number = item({ 0, 0, 0 });
	// Cutting this to an integer first would give 0 and drop the entry.
	by_number["collideable"] = 0.5;
	EXPECT_EQ(items(array_of({ by_text, by_number }), { -1, -1, -1 }, { 1, 1, 1 }), Variant(array_of({ by_text, by_number })));
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_items, a_malformed_entry_that_takes_part_refuses_the_whole_call) {
	const struct {
		const char *what;
		std::function<void(Dictionary &)> spoil;
	} cases[] = {
		{ "a Transform3D for the basis", [](Dictionary &e) { e["basis"] = godot::Transform3D(); } },
		{ "no position", [](Dictionary &e) { e.erase("position"); } },
		{ "a Vector3i position", [](Dictionary &e) { e["position"] = godot::Vector3i(1, 2, 3); } },
		{ "an infinite position", [](Dictionary &e) { e["position"] = Vector3(INF, 0, 0); } },
		{ "a NaN in the basis", [](Dictionary &e) { e["basis"] = Basis(1, 0, 0, 0, std::nan(""), 0, 0, 0, 1); } },
		{ "an infinite bounds size", [](Dictionary &e) { e["bounds"] = AABB(Vector3(), Vector3(1, INF, 1)); } },
		{ "no bounds", [](Dictionary &e) { e.erase("bounds"); } },
	};
	for (const auto &c : cases) {
		// The bad entry lies far from the query box and the good one before it would match. Nil
		// shows that entries are checked even when they are out of reach, and that no partial
		// answer is given.
		Dictionary bad = item({ 50, 0, 50 });
		c.spoil(bad);
		EXPECT_EQ(items(array_of({ item({ 0, 0, 0 }), bad }), { -1, -1, -1 }, { 1, 1, 1 }), Variant()) << c.what;
	}
	// An element that is not a Dictionary refuses the call too; it is not skipped like an entry
	// with collideable false.
	EXPECT_EQ(items(array_of({ item({ 0, 0, 0 }), 7 }), { -1, -1, -1 }, { 1, 1, 1 }), Variant());
	EXPECT_EQ(items(array_of({ Variant() }), { -1, -1, -1 }, { 1, 1, 1 }), Variant());
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_items, records_follow_moved_entries_and_resized_arrays) {
	// With a reach of 2 in X, the boxes span -2 to 2, 3 to 7 and 18 to 22, so a query from 4 to 6
	// meets the second alone.
	Array entries = array_of({ item({ 0, 0, 0 }), item({ 5, 0, 0 }), item({ 20, 0, 0 }) });
	const Vector3 lo{ 4, 0, -1 };
	const Vector3 hi{ 6, 1, 1 };
	EXPECT_EQ(items(entries, lo, hi), Variant(array_of({ entries[1] })));
	// The same call with nothing changed: a record kept from the first call must give the same
	// answer.
	EXPECT_EQ(items(entries, lo, hi), Variant(array_of({ entries[1] })));

	// The script moves the first entry in place: its record is recomputed.
	Dictionary first = entries[0];
	// This writes into the Dictionary that entries holds, without a call to the kernel, so the
	// next query has to notice the new value by itself. The box now spans 2 to 6.
	first["position"] = Vector3(4, 0, 0);
	EXPECT_EQ(items(entries, lo, hi), Variant(array_of({ entries[0], entries[1] })));
	// A rotation of the third entry about Y brings its box no nearer; a wider bounds box does.
	Dictionary third = entries[2];
	third["basis"] = Basis(Vector3(0, 1, 0), 1.0);
	EXPECT_EQ(items(entries, lo, hi), Variant(array_of({ entries[0], entries[1] })));
	// At x 20 these bounds lie from 12 to 13, still short of the query's 6, so the match rests on
	// the widened box reaching at least 6 units past them.
	third["bounds"] = AABB(Vector3(-8, 0, 0), Vector3(1, 1, 1));
	third["basis"] = Basis();
	EXPECT_EQ(items(entries, lo, hi), Variant(array_of({ entries[0], entries[1], entries[2] })));

	// Fewer entries, then more: new positions are computed afresh.
	EXPECT_EQ(items(array_of({ entries[2] }), lo, hi), Variant(array_of({ entries[2] })));
	// The previous call left a matching item in the first place, where an item at 100 now stands.
	// A record reused by place alone would wrongly match it.
	const Array grown = array_of({ item({ 100, 0, 0 }), item({ 5, 0, 0 }), item({ 5, 0, 0 }), item({ -5, 0, 0 }) });
	EXPECT_EQ(items(grown, lo, hi), Variant(array_of({ grown[1], grown[2] })));
}

TEST_F(kernel_items, the_answer_holds_the_callers_own_dictionaries) {
	const Array entries = array_of({ item({ 0, 0, 0 }) });
	const Array taken = items(entries, { -1, -1, -1 }, { 1, 1, 1 });
	ASSERT_EQ(taken.size(), 1);
	Dictionary shared = taken[0];
	// Godot compares Dictionaries by content, so an equality check would also pass for a copy.
	// Writing through the answer and reading the caller's entry shows that both are one
	// Dictionary.
	shared["marked"] = true;
	const Dictionary original = entries[0];
	EXPECT_EQ(original.get("marked", false), Variant(true));
}

} // namespace
