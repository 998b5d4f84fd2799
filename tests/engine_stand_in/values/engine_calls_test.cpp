// The count of engine calls: what godot-cpp forwards to the engine counts, what it does inline is
// free, and the engine's own work inside a call is not counted again.

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/packed_string_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <stand_in/engine_calls.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <thread>
#include <utility>

namespace godot {

namespace stand_in {
void PrintTo(const EngineCalls &p_calls, std::ostream *r_out) {
	*r_out << "{ lifetime " << p_calls.lifetime << ", variant " << p_calls.variant << ", builtin method " << p_calls.builtin_method
		   << ", class method " << p_calls.class_method << ", cast " << p_calls.cast << " }";
}
} // namespace stand_in

namespace {

using stand_in::EngineCallMeter;
using stand_in::EngineCalls;

EngineCalls calls_of(const std::function<void()> &p_operation) {
	const EngineCallMeter meter;
	p_operation();
	return meter.elapsed();
}

TEST(StandInEngineCalls, CountsEachForwardedCallOnceByKind) {
	const String text("abc");
	const Array array;
	Dictionary dictionary;
	dictionary[String("k")] = 1;
	const PackedFloat32Array floats{ 1.0f, 2.0f };
	const Variant text_value(text);

	struct Case {
		const char *operation;
		std::function<void()> run;
		EngineCalls expected; // lifetime, variant, builtin method, class method, cast
	};
	const Case cases[] = {
		{ "a String made and freed", [] { String s("x"); }, { 2, 0, 0, 0, 0 } },
		{ "a String copied and freed", [&] { String s = text; }, { 2, 0, 0, 0, 0 } },
		{ "a String moved", [&] { String a = text; String b = std::move(a); }, { 3, 0, 0, 0, 0 } },
		{ "a String copy-assigned", [&] { String s; s = text; }, { 4, 0, 0, 0, 0 } },
		{ "a String method", [&] { (void)text.length(); }, { 0, 0, 1, 0, 0 } },
		{ "a String method that builds its answer", [&] { (void)text.to_upper().length(); }, { 1, 0, 2, 0, 0 } },
		{ "direct String access", [&] { (void)text.ptr(); (void)text[1]; }, { 0, 0, 0, 0, 0 } },
		{ "an Array method", [&] { (void)array.size(); }, { 0, 0, 1, 0, 0 } },
		// The key is made as a String, then as a Variant of it, both freed after the lookup.
		{ "a Dictionary lookup", [&] { (void)dictionary.has(String("k")); }, { 4, 0, 1, 0, 0 } },
		{ "direct packed array access", [&] { (void)floats.ptr(); (void)floats[1]; }, { 0, 0, 0, 0, 0 } },
		{ "a packed array method", [&] { (void)floats.size(); }, { 0, 0, 1, 0, 0 } },
		{ "a packed array copied and freed", [&] { PackedFloat32Array copy = floats; }, { 2, 0, 0, 0, 0 } },
		{ "a plain Variant made and freed", [] { Variant v(int64_t(3)); Variant w(Vector3(1, 2, 3)); }, { 0, 0, 0, 0, 0 } },
		{ "a String Variant copied and freed", [&] { Variant v = text_value; }, { 2, 0, 0, 0, 0 } },
		{ "a Variant conversion", [&] { (void)int64_t(Variant(int64_t(3))); }, { 0, 1, 0, 0, 0 } },
		{ "a Variant type test", [&] { (void)text_value.get_type(); }, { 0, 0, 0, 0, 0 } },
		{ "Variant equality", [&] { (void)(text_value == text_value); }, { 0, 1, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.operation);
		EXPECT_EQ(calls_of(c.run), c.expected);
	}
}

TEST(StandInEngineCalls, CountsObjectsMethodsAndCasts) {
	Node3D *node = memnew(Node3D);
	EXPECT_EQ(calls_of([&] { node->set_visible(false); }).class_method, 1u);
	EXPECT_EQ(calls_of([&] { (void)node->get_instance_id(); }).class_method, 1u);
	// A cast copies the class name (two lifetime calls), then asks for the tag, casts and binds.
	EXPECT_EQ(calls_of([&] { (void)Object::cast_to<Node>(node); }), (EngineCalls{ 2, 0, 0, 0, 3 }));
	EXPECT_EQ(calls_of([&] { (void)Object::cast_to<RefCounted>(node); }), (EngineCalls{ 2, 0, 0, 0, 2 }));
	EXPECT_EQ(calls_of([&] { (void)Object::cast_to<Node>(static_cast<Object *>(nullptr)); }).total(), 0u);
	// Freeing a node is one call, however much the engine does to free it.
	EXPECT_EQ(calls_of([&] { memdelete(node); }).total(), 1u);
	// Making a RefCounted and dropping its Ref: construct, first reference, unreference, destroy.
	EXPECT_EQ(calls_of([] { Ref<RefCounted> r = memnew(RefCounted); }).class_method, 4u);
}

TEST(StandInEngineCalls, CountsPerThreadAndResets) {
	stand_in::reset_engine_calls();
	EXPECT_EQ(stand_in::engine_calls().total(), 0u);
	std::thread other([] { String s("made elsewhere"); });
	other.join();
	EXPECT_EQ(stand_in::engine_calls().total(), 0u);
	{
		String s("here");
	}
	EXPECT_EQ(stand_in::engine_calls().lifetime, 2u);
	stand_in::reset_engine_calls();
	EXPECT_EQ(stand_in::engine_calls().total(), 0u);
}

} // namespace
} // namespace godot
