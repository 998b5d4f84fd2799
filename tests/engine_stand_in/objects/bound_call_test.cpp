// Calling bound methods with Variants as a script does, through godot-cpp's debug call path:
// argument count and defaults refused before the method runs, the engine's strict checks reported
// after it ran on the engine's conversions, object parameters, and results.

#include "test_extension.hpp"

#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector3i.hpp>
#include <stand_in/script_stub.hpp>
#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <gtest/gtest.h>

namespace objects_test {
namespace {

using test_host::CallResult;
using test_host::Engine;

class StandInBoundCall : public ::testing::Test {
protected:
	Engine engine{ objects_test_init };
	Variant probe;
	test_host::LogWatch log;

	void SetUp() override {
		engine.initialize_all();
		probe = Engine::create("ObjectsTestProbe");
		ASSERT_EQ(probe.get_type(), Variant::OBJECT);
	}
	void TearDown() override { EXPECT_TRUE(log.empty()); }
};

TEST_F(StandInBoundCall, ChecksTheArgumentCountAndFillsDefaults) {
	EXPECT_EQ(Engine::call(probe, "add", 2, 3), Variant(5));
	EXPECT_EQ(Engine::call(probe, "scale", 1.5), Variant(3.0));
	EXPECT_EQ(Engine::call(probe, "scale", 1.5, 4.0), Variant(6.0));

	CallResult too_many = Engine::try_call(probe, "add", 1, 2, 3);
	EXPECT_EQ(too_many.error.error, GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(too_many.error.expected, 2);
	EXPECT_EQ(too_many.value.get_type(), Variant::NIL);
	CallResult too_few = Engine::try_call(probe, "scale");
	EXPECT_EQ(too_few.error.error, GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(too_few.error.expected, 1);
	EXPECT_EQ(Engine::try_call(probe, "no_such_method").error.error, GDEXTENSION_CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(Engine::try_call(Variant(), "add", 1, 2).error.error, GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL);
}

// An argument that fails the strict check still reaches the method, converted with the engine's
// conversion (a zero, an empty container, a default Color for what does not convert); the call
// error comes afterwards.
TEST_F(StandInBoundCall, ChecksStrictlyButRunsOnTheEnginesConversion) {
	struct Case {
		const char *method;
		Variant argument;
		bool accepted;
		Variant result; // what the method answered
	};
	const Case cases[] = {
		{ "flag", Variant(true), true, Variant(false) },
		{ "flag", Variant(int64_t(0)), true, Variant(true) },
		{ "flag", Variant(0.5), true, Variant(false) },
		{ "flag", Variant("true"), false, Variant(false) },
		{ "flag", Variant(), false, Variant(true) },
		{ "echo", Variant("any"), true, Variant("any") },
		{ "echo", Variant(), true, Variant() },
		{ "length", Variant(Vector3(3, 4, 0)), true, Variant(5.0) },
		{ "length", Variant(Vector3i(0, 3, 4)), true, Variant(5.0) },
		{ "length", Variant(Vector2(3, 4)), false, Variant(5.0) },
		{ "count", Variant(Array()), true, Variant(0) },
		{ "count", Variant(PackedByteArray()), true, Variant(0) },
		{ "count", Variant(Dictionary()), false, Variant(0) },
		{ "byte_sum", Variant(Array()), true, Variant(0) },
		{ "byte_sum", Variant("bytes"), false, Variant(0) },
		{ "is_object", Variant(), true, Variant(false) },
		{ "is_object", Variant(int64_t(1)), false, Variant(false) },
		// A colour parameter also takes an int (RGBA8) and an HTML code.
		{ "alpha", Variant(Color(1, 1, 1, 0.5f)), true, Variant(0.5) },
		{ "alpha", Variant(int64_t(0x000000FF)), true, Variant(1.0) },
		{ "alpha", Variant("#ffffff00"), true, Variant(0.0) },
		{ "alpha", Variant(1.0), false, Variant(1.0) },
		{ "alpha", Variant(StringName("#fff")), false, Variant(1.0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + "(" + String(c.argument).utf8().get_data() + ")");
		CallResult result = Engine::try_call(probe, c.method, c.argument);
		EXPECT_EQ(result.ok(), c.accepted);
		EXPECT_EQ(result.value, c.result);
		if (!c.accepted) {
			EXPECT_EQ(result.error.error, GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT);
			EXPECT_EQ(result.error.argument, 0);
			EXPECT_EQ(Engine::call(probe, c.method, c.argument), Variant()); // the script sees no value
		}
	}
}

TEST_F(StandInBoundCall, NumbersAndNamesConvertAsTheEngineConvertsThem) {
	EXPECT_EQ(Engine::call(probe, "add", 2.9, true), Variant(3));
	EXPECT_EQ(Engine::call(probe, "add", -2.9, 0), Variant(-2));
	EXPECT_EQ(Engine::call(probe, "scale", 3, false), Variant(0.0));
	EXPECT_EQ(Engine::call(probe, "describe", StringName("text"), String("name")), Variant("text/name"));
	PackedByteArray bytes;
	bytes.push_back(200);
	bytes.push_back(100);
	EXPECT_EQ(Engine::call(probe, "byte_sum", bytes), Variant(300));

	// The text converts as the engine converts a String to an int: its to_int().
	CallResult second_wrong = Engine::try_call(probe, "add", 1, "2");
	EXPECT_EQ(second_wrong.error.error, GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(second_wrong.error.argument, 1);
	EXPECT_EQ(second_wrong.error.expected, int32_t(Variant::INT));
	EXPECT_EQ(second_wrong.value, Variant(3));
	// The first failing argument is the one reported.
	EXPECT_EQ(Engine::try_call(probe, "add", "x", Vector2()).error.argument, 0);
}

TEST_F(StandInBoundCall, ObjectParametersTakeTheirClassOrNull) {
	Variant other = Engine::create("ObjectsTestProbe");
	Engine::call(other, "bump");
	Engine::call(other, "bump_again");
	EXPECT_EQ(Engine::call(other, "get_counter"), Variant(2));
	EXPECT_EQ(Engine::call(probe, "counter_of", other), Variant(2));
	EXPECT_EQ(Engine::call(probe, "counter_of", Variant()), Variant(-1));
	EXPECT_EQ(Engine::call(probe, "is_object", other), Variant(true));
	// An object of another class fails the class check and reaches the method as null.
	CallResult other_class = Engine::try_call(probe, "counter_of", Engine::create("ObjectsTestChild"));
	EXPECT_EQ(other_class.value, Variant(-1));
	EXPECT_EQ(other_class.error.error, GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(other_class.error.expected, int32_t(Variant::OBJECT));
}

#ifndef _WIN32
// godot-cpp reads a freed object through the pointer the Variant still holds: the stand-in stops
// there and names the hazard. A Variant parameter takes the freed object as any other value.
TEST(StandInBoundCallDeathTest, AFreedObjectReachingAnObjectParameterStopsTheTest) {
	Engine engine{ objects_test_init };
	engine.initialize_all();
	const Variant probe = Engine::create("ObjectsTestProbe");
	Object *plain = memnew(Object);
	const Variant freed = plain;
	memdelete(plain);
	EXPECT_TRUE(Engine::try_call(probe, "echo", freed).ok());
	EXPECT_DEATH(Engine::try_call(probe, "is_object", freed), "use after free: a freed object reached object parameter 0 \\(object\\) of ObjectsTestProbe::is_object");
}
#endif

TEST_F(StandInBoundCall, RefParametersTakeTheirClassOrNull) {
	EXPECT_EQ(Engine::call(probe, "holds", Engine::create("ObjectsTestChild")), Variant(true));
	EXPECT_EQ(Engine::try_call(probe, "holds", Engine::create("ObjectsTestProbe")).value, Variant(false));
	EXPECT_EQ(Engine::call(probe, "holds", Variant()), Variant(false));
}

TEST_F(StandInBoundCall, ResultsArriveAsScriptValues) {
	Variant cells = Engine::call(probe, "cells", 2);
	ASSERT_EQ(cells.get_type(), Variant::ARRAY);
	const Array list = cells;
	EXPECT_EQ(list.get_typed_builtin(), uint32_t(Variant::VECTOR2I));
	ASSERT_EQ(list.size(), 2);
	EXPECT_EQ(list[1], Variant(Vector2i(1, -1)));

	EXPECT_EQ(Engine::call(probe, "small"), Variant(int64_t(-7)));
	EXPECT_EQ(Engine::call(probe, "bump").get_type(), Variant::NIL);
	Variant child = Engine::call(probe, "make_child");
	ASSERT_EQ(child.get_type(), Variant::OBJECT);
	EXPECT_TRUE(child.get_validated_object()->is_class("ObjectsTestChild"));
	EXPECT_EQ(Object::cast_to<RefCounted>(child.get_validated_object())->get_reference_count(), 1);
}

TEST_F(StandInBoundCall, ObjectCallAndGetReachBoundMethodsBehindTheScript) {
	Object *object = probe.get_validated_object();
	EXPECT_EQ(object->call("add", 4, 5), Variant(9));
	EXPECT_TRUE(object->has_method("add"));

	Ref<godot::stand_in::ScriptStub> script = memnew(godot::stand_in::ScriptStub);
	script->add_method("add", [](Object &, const std::vector<Variant> &) { return Variant("scripted"); });
	object->set_script(script);
	EXPECT_EQ(object->call("add", 4, 5), Variant("scripted"));
	EXPECT_EQ(Engine::call(probe, "add", 4, 5), Variant("scripted"));
	EXPECT_EQ(object->call("get_counter"), Variant(0));
}

} // namespace
} // namespace objects_test

namespace objects_test {
namespace {

// What godot-cpp's debug call path costs the extension, argument by argument: get_type and
// variant_can_convert_strict, the conversion, for an object parameter the class check's two
// conversions (each with the binding) and its cast; then the answer's Variant, copied into the
// engine's return slot and destroyed (MethodBind::bind_call).
TEST_F(StandInBoundCall, CountsGodotCppsCallPath) {
	const StringName add("add");
	const StringName is_object("is_object");
	const Variant two(int64_t(2));
	const Variant three(int64_t(3));
	const Variant *numbers[] = { &two, &three };
	stand_in::EngineCallMeter meter;
	const CallResult sum = Engine::call_with(probe, add, numbers, 2);
	const stand_in::EngineCalls sum_calls = meter.elapsed();
	EXPECT_EQ(sum.value, Variant(int64_t(5)));
	EXPECT_TRUE(sum_calls == (stand_in::EngineCalls{ 3, 6, 0, 0, 0 })) << sum_calls.lifetime << " " << sum_calls.variant << " " << sum_calls.class_method;

	const Variant *object[] = { &probe };
	meter.restart();
	const CallResult answer = Engine::call_with(probe, is_object, object, 1);
	const stand_in::EngineCalls object_calls = meter.elapsed();
	EXPECT_EQ(answer.value, Variant(true));
	EXPECT_TRUE(object_calls == (stand_in::EngineCalls{ 7, 5, 0, 3, 2 })) << object_calls.lifetime << " " << object_calls.variant << " " << object_calls.class_method << " " << object_calls.cast;
}

} // namespace
} // namespace objects_test
