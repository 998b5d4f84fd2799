// The navigation methods of OstrelCollisionKernel through the test host, as the scripts call them:
// engine values in, typed Arrays, nil and Dictionaries out.

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <gdextension_interface.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Creates the kernel object by class name inside a test engine and checks what its navigation
// methods hand back as engine values. The fixture starts the extension, creates the object and
// watches the log, so a test only makes calls and compares Variants. The answers carry their
// outcome in their type or sign: an int where -1 is a refusal, or a typed Array where nil is a
// refusal. Each test ends by requiring an empty log, so refusals must be silent too.
extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

using godot::Array;
using godot::Dictionary;
using godot::PackedInt32Array;
using godot::Variant;
using godot::Vector2;
using godot::Vector2i;
using godot::Vector3;
using test_host::Engine;

class navigation_bound : public testing::Test {
protected:
	void SetUp() override {
		engine.initialize_all();
		kernel = Engine::create("OstrelCollisionKernel");
		ASSERT_EQ(kernel.get_type(), Variant::OBJECT);
	}

	// Stands before kernel because members are destroyed in reverse order: the object held in
	// kernel is released while the engine still exists.
	Engine engine{ ostrel_collision_init };
	Variant kernel;
	test_host::LogWatch log; // the kernel prints nothing
};

PackedInt32Array cells(std::initializer_list<int32_t> p_values) {
	PackedInt32Array array;
	for (const int32_t value : p_values) {
		array.append(value);
	}
	return array;
}

TEST_F(navigation_bound, navigation_segment_clear_answers_an_int) {
	// 3 x 1: free, object, free.
	const PackedInt32Array terrain = cells({ 0, 0, 0 });
	const PackedInt32Array objects = cells({ 0, 1, 0 });
	const PackedInt32Array no_objects = cells({ 0, 0, 0 });
	EXPECT_EQ(Engine::call(kernel, "navigation_segment_clear", 3, 1, terrain, no_objects, Vector2(), 1.0, Vector3(0.5, 0, 0.5), Vector3(2.5, 0, 0.5)), Variant(int64_t(1)));
	EXPECT_EQ(Engine::call(kernel, "navigation_segment_clear", 3, 1, terrain, objects, Vector2(), 1.0, Vector3(0.5, 0, 0.5), Vector3(2.5, 0, 0.5)), Variant(int64_t(0)));
	// A refusal is -1, apart from 0 for a blocked segment. Here the cell width is too small; in
	// the next call a 4 x 1 grid would need four entries but the arrays hold three.
	EXPECT_EQ(Engine::call(kernel, "navigation_segment_clear", 3, 1, terrain, objects, Vector2(), 0.00005, Vector3(0.5, 0, 0.5), Vector3(2.5, 0, 0.5)), Variant(int64_t(-1)));
	EXPECT_EQ(Engine::call(kernel, "navigation_segment_clear", 4, 1, terrain, objects, Vector2(), 1.0, Vector3(0.5, 0, 0.5), Vector3(2.5, 0, 0.5)), Variant(int64_t(-1)));
	EXPECT_TRUE(log.empty());
}

TEST_F(navigation_bound, navigation_avoidance_cells_answers_a_typed_array_or_nil) {
	// Extent 1 around (5, 5) covers columns 4 to 6 and rows 6 down to 4, so the list starts at (4,
	// 6) and ends at (6, 4).
	const Variant around = Engine::call(kernel, "navigation_avoidance_cells", 10, 10, Vector2(), 1.0, 1.0, Vector3(5, 0, 5));
	ASSERT_EQ(around.get_type(), Variant::ARRAY);
	const Array list = around;
	EXPECT_EQ(list.get_typed_builtin(), uint32_t(Variant::VECTOR2I));
	ASSERT_EQ(list.size(), 9);
	EXPECT_EQ(list[0], Variant(Vector2i(4, 6)));
	EXPECT_EQ(list[8], Variant(Vector2i(6, 4)));

	// A negative extent is a valid question with no cells: the empty Array must still be typed,
	// unlike the nil of a refusal.
	const Variant none = Engine::call(kernel, "navigation_avoidance_cells", 10, 10, Vector2(), 1.0, -1.0, Vector3(5, 0, 5));
	ASSERT_EQ(none.get_type(), Variant::ARRAY);
	EXPECT_EQ(Array(none).size(), 0);
	EXPECT_EQ(Array(none).get_typed_builtin(), uint32_t(Variant::VECTOR2I));

	EXPECT_EQ(Engine::call(kernel, "navigation_avoidance_cells", 10, 10, Vector2(), 0.0, 1.0, Vector3(5, 0, 5)), Variant());
	// With step 1 the row would be about -3e9, which does not fit the 32-bit components of a
	// Vector2i.
	EXPECT_EQ(Engine::call(kernel, "navigation_avoidance_cells", 10, 10, Vector2(), 1.0, 1.0, Vector3(5, 0, -3e9)), Variant());
	EXPECT_TRUE(log.empty());
}

} // namespace
