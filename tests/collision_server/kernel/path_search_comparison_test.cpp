// The kernel's path search against the plain reference search on random grids, through the bound
// method: the whole result Dictionary must be the same, "expanded" and the route's order included.

#include "reference_path_search.hpp"

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <gdextension_interface.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

// Draws 3000 random searches, solves each with a plain reference and with the kernel's bound
// method, and requires equal Dictionaries. One seeded generator supplies the grid, both cells, the
// step limit and the flag in turn, so adding or removing a draw changes every later search. The
// first difference ends the run, and the trace names the search. Totals of the outcomes at the end
// guard against a generator that yields only one kind.
extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

using godot::Dictionary;
using godot::PackedInt32Array;
using godot::Variant;
using godot::Vector2i;
using kernel_test::ReferenceGrid;
using test_host::Engine;

class RandomSearches {
public:
	explicit RandomSearches(uint32_t p_seed) :
			random(p_seed) {}

	// Gives 0 to p_limit - 1. The limit must be positive, since the remainder by zero is
	// undefined.
	int64_t below(int64_t p_limit) { return int64_t(random() % uint64_t(p_limit)); }
	bool one_in(int p_chances) { return below(p_chances) == 0; }

	// Terrain walls at one of a few densities, some terrain 2, objects now and then (some counts
	// negative, which leave a cell passable).
	ReferenceGrid grid() {
		ReferenceGrid result;
		result.width = 1 + below(64);
		result.height = 1 + below(64);
		const int64_t wall_percent = std::array<int64_t, 5>{ 0, 10, 25, 35, 50 }[size_t(below(5))];
		const bool maze_like = one_in(4);
		// Cells are appended row by row, so cell (x, y) lands at index y * width + x in both
		// arrays.
		for (int64_t y = 0; y < result.height; y++) {
			for (int64_t x = 0; x < result.width; x++) {
				int32_t terrain = below(100) < wall_percent ? 1 : 0;
				if (maze_like) {
					// Replaces the density draw: every fourth column and row is a wall in which a
					// cell stays open with a chance of 1 in 8. Where two such lines cross, both
					// draws must come out 0, so an opening there is 1 in 64.
					terrain = (x % 4 == 3 && below(8) != 0) || (y % 4 == 3 && below(8) != 0) ? 1 : 0;
				}
				if (terrain == 0 && one_in(10)) {
					terrain = int32_t(2 + below(3));
				}
				result.terrain.push_back(terrain);
				result.objects.push_back(one_in(12) ? int32_t(below(3)) - 1 : 0);
			}
		}
		return result;
	}

	Vector2i cell_in(const ReferenceGrid &p_grid, int64_t p_margin) {
		// The margin widens the range on both sides: width 10 with margin 2 gives columns -2 to
		// 11.
		return Vector2i(int32_t(below(p_grid.width + 2 * p_margin) - p_margin), int32_t(below(p_grid.height + 2 * p_margin) - p_margin));
	}

	// Mostly a passable cell; now and then any cell, so that refusals are compared too.
	Vector2i first(const ReferenceGrid &p_grid) {
		// The attempts are bounded because a dense grid may have no passable cell at all; the
		// fallback (0, 0) may then itself be impassable.
		for (int attempt = 0; attempt < 20; attempt++) {
			const Vector2i cell = cell_in(p_grid, one_in(10) ? 1 : 0);
			if (p_grid.passable(cell.x, cell.y) || one_in(20)) {
				return cell;
			}
		}
		return Vector2i(0, 0);
	}

	// Mostly inside; sometimes just outside the grid or far away.
	Vector2i goal(const ReferenceGrid &p_grid) {
		if (one_in(20)) {
			return Vector2i(int32_t(below(200001)) - 100000, int32_t(below(200001)) - 100000);
		}
		return cell_in(p_grid, one_in(8) ? 2 : 0);
	}

	// One draw in six gives a limit of -1 to 1, two give up to 59, one up to 599. The remaining
	// two give 2^20, far above the 64 * 64 = 4096 cells of the largest grid.
	int64_t maximum_steps() {
		switch (below(6)) {
			case 0:
				return below(3) - 1; // -1, 0 or 1
			case 1:
			case 2:
				return below(60);
			case 3:
				return below(600);
			default:
				return 1 << 20;
		}
	}

private:
	std::mt19937 random;
};

PackedInt32Array packed(const std::vector<int32_t> &p_values) {
	PackedInt32Array array;
	array.resize(int64_t(p_values.size()));
	for (size_t i = 0; i < p_values.size(); i++) {
		array.set(int64_t(i), p_values[i]);
	}
	return array;
}

testing::AssertionResult same_result(const Dictionary &p_actual, const Dictionary &p_expected) {
	// Compares the key lists as Arrays, so the order in which the keys were inserted counts as
	// well.
	if (p_actual.keys() != p_expected.keys()) {
		return testing::AssertionFailure() << "keys differ";
	}
	for (const char *key : { "route", "perfect", "valid", "expanded" }) {
		if (p_actual.get(key, Variant()) != p_expected.get(key, Variant())) {
			return testing::AssertionFailure() << key << " differs";
		}
	}
	// An empty answer has no route whose element type could be checked.
	if (!p_actual.is_empty() && godot::Array(p_actual["route"]).get_typed_builtin() != uint32_t(Variant::VECTOR2I)) {
		return testing::AssertionFailure() << "the route is not typed";
	}
	return testing::AssertionSuccess();
}

TEST(path_search_comparison, random_grids_give_the_reference_result) {
	Engine engine{ ostrel_collision_init };
	engine.initialize_all();
	const Variant kernel = Engine::create("OstrelCollisionKernel");
	test_host::LogWatch log;
	RandomSearches random(15);
	int goals_reached = 0;
	int stopped_short = 0;
	for (int search = 0; search < 3000; search++) {
		ReferenceGrid grid = random.grid();
		const Vector2i first = random.first(grid);
		const Vector2i goal = random.goal(grid);
		const int64_t maximum_steps = random.maximum_steps();
		const bool unreachable = random.one_in(3);
		SCOPED_TRACE(testing::Message() << "search " << search << ": " << grid.width << " x " << grid.height << " from (" << first.x << ", " << first.y << ") to ("
										<< goal.x << ", " << goal.y << "), limit " << maximum_steps << (unreachable ? ", unreachable" : ""));
		const Dictionary expected = kernel_test::reference_find_navigation_path(grid, first, goal, maximum_steps, unreachable);
		const Dictionary actual = Engine::call(kernel, "find_navigation_path", grid.width, grid.height, packed(grid.terrain), packed(grid.objects), first, goal, maximum_steps, unreachable);
		ASSERT_TRUE(same_result(actual, expected));
		// Empty answers count in neither total. A search counts as reaching its goal only when the
		// route is both perfect and valid.
		if (!expected.is_empty()) {
			(bool(expected["perfect"]) && bool(expected["valid"]) ? goals_reached : stopped_short)++;
		}
	}
	// The random grids reach both kinds of outcome often.
	EXPECT_GT(goals_reached, 300);
	EXPECT_GT(stopped_short, 300);
	EXPECT_TRUE(log.empty());
}

} // namespace
