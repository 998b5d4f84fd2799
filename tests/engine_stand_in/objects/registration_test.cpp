// Loading an extension through its entry: the version check, the level callbacks, registration
// and unregistration order, the bound-method table and instances made by the create callback.

#include "test_extension.hpp"

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace objects_test {
namespace {

using test_host::ClassEventKind;
using test_host::Engine;
using test_host::EngineVersion;

// Gives the text form that the refusal message uses, so { 4, 6, 9 } becomes "4.6.9" and can be
// pasted into the expected line.
std::string version_text(const EngineVersion &p_version) {
	return std::to_string(p_version.major) + "." + std::to_string(p_version.minor) + "." + std::to_string(p_version.patch);
}

TEST(StandInEntry, RefusesAnEngineOlderThanTheOneItWasBuiltFor) {
	// The parts are compared in order, major first. 4.6.9 loses on its minor in spite of the high
	// patch, and 3.9.9 loses on its major although 9 is above 7.
	for (EngineVersion version : { EngineVersion{ 4, 6, 9 }, EngineVersion{ 4, 0, 0 }, EngineVersion{ 3, 9, 9 }, EngineVersion{ 3, 5, 0 } }) {
		SCOPED_TRACE(version_text(version));
		test_host::LogWatch log;
		Engine engine(objects_test_init, version);
		EXPECT_FALSE(engine.loaded());
		// A refused entry leaves its record without a callback, so there is nothing for
		// initialize_all() to run below.
		EXPECT_EQ(engine.initialization().initialize, nullptr);
		ASSERT_EQ(log.messages(), std::vector<std::string>{ "Cannot load a GDExtension built for Godot 4.7.0 using an older version of Godot (" + version_text(version) + ")." });
		// Must change nothing after a refusal: no classes in this engine's list and none in the
		// shared class lookup.
		engine.initialize_all();
		EXPECT_TRUE(engine.classes().empty());
		EXPECT_FALSE(Engine::class_info("ObjectsTestProbe").has_value());
	}
}

TEST(StandInEntry, AcceptsTheSameMinorAndEveryNewerEngine) {
	// 4.12.1 guards against comparing text, where "12" would sort before "7". 5.0.0 guards against
	// comparing minors across majors, where 0 would lose to 7.
	for (EngineVersion version : { EngineVersion{ 4, 7, 0 }, EngineVersion{ 4, 7, 3 }, EngineVersion{ 4, 8, 0 }, EngineVersion{ 4, 12, 1 }, EngineVersion{ 5, 0, 0 } }) {
		SCOPED_TRACE(version_text(version));
		test_host::LogWatch log;
		Engine engine(objects_test_init, version);
		EXPECT_TRUE(engine.loaded());
		EXPECT_TRUE(log.empty());
		const GDExtensionInitialization &record = engine.initialization();
		// The extension asks for the scene level as its minimum, the level at which its classes
		// are registered. The level tests below show that its initializer is told of the other
		// levels too.
		EXPECT_EQ(record.minimum_initialization_level, GDEXTENSION_INITIALIZATION_SCENE);
		EXPECT_NE(record.initialize, nullptr);
		EXPECT_NE(record.deinitialize, nullptr);
		EXPECT_NE(record.userdata, nullptr);
	}
}

TEST(StandInEntry, RefusesAnInterfaceWithoutAFunctionItNeeds) {
	test_host::LogWatch log;
	// The braces name functions the engine withholds from the lookup. The empty version keeps the
	// engine's default, so the missing function is the one reason to refuse.
	Engine engine(objects_test_init, {}, { "mem_alloc" });
	EXPECT_FALSE(engine.loaded());
	EXPECT_EQ(log.messages(), std::vector<std::string>{ "Unable to load GDExtension interface function mem_alloc()" });

	// With the error printer itself withheld there may be no way to report the failure, so the
	// test looks at the result and not at the log.
	Engine silent(objects_test_init, {}, { "print_error" });
	EXPECT_FALSE(silent.loaded());
}

TEST(StandInEntry, RefusesAnEntryWithoutInitializer) {
	test_host::LogWatch log;
	// This entry leaves out its initializer; the load has to fail at once with one message, before
	// any level is run.
	Engine engine(objects_incomplete_init);
	EXPECT_FALSE(engine.loaded());
	ASSERT_EQ(log.count(), 1u);
	EXPECT_TRUE(log.contains("Initialization callback must be defined."));
}

// Godot 4.0 passed its interface struct where the lookup function now goes.
struct LegacyInterface {
	// The entry receives this struct as a bare address in place of a function, so it can tell the
	// two apart by the leading numbers, 4 and 0. They have to stay first.
	uint32_t version_major = 4;
	uint32_t version_minor = 0;
	uint32_t version_patch = 3;
	const char *version_string = "4.0.3";
	// Takes up the room in front of print_error. The reader finds that function by its position,
	// so removing or reordering fields would make it call the wrong address.
	void *unused[3] = {};
	GDExtensionInterfacePrintError print_error = nullptr;
};

// Kept at namespace scope because the lambda below has to become a plain function pointer, and a
// lambda with captures cannot.
std::vector<std::string> legacy_prints;

TEST(StandInEntry, NamesTheLegacyInterfaceOfGodot4_0) {
	LegacyInterface legacy;
	legacy.print_error = [](const char *p_description, const char *, const char *, int32_t, GDExtensionBool) { legacy_prints.push_back(p_description); };
	GDExtensionInitialization record{};
	legacy_prints.clear();
	// The same struct goes in as the lookup function and as the library handle. The cast holds as
	// long as the entry inspects the address before calling it; the message below arrives through
	// the struct's own print_error.
	EXPECT_FALSE(objects_faulty_init(reinterpret_cast<GDExtensionInterfaceGetProcAddress>(&legacy), &legacy, &record));
	EXPECT_EQ(legacy_prints, std::vector<std::string>{ "Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0." });
}

TEST(StandInLevels, TheInitializerSeesEveryLevelAndRegistersAtSceneOnly) {
	Observed::levels_initialized.clear();
	Engine engine(objects_test_init);
	// Scene is left out here and run last, so the empty class list after each of the others proves
	// that none of them registers anything.
	for (GDExtensionInitializationLevel level : { GDEXTENSION_INITIALIZATION_CORE, GDEXTENSION_INITIALIZATION_SERVERS, GDEXTENSION_INITIALIZATION_EDITOR }) {
		engine.initialize(level);
		EXPECT_TRUE(engine.classes().empty()) << "level " << level;
	}
	engine.initialize(GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(engine.classes(), (std::vector<std::string>{ "ObjectsTestChild", "ObjectsTestProbe" }));
	// The level numbers in the order they were run: core 0, servers 1, editor 3, then scene 2. The
	// initializer is called at levels where it has nothing to register.
	EXPECT_EQ(Observed::levels_initialized, (std::vector<int>{ 0, 1, 3, 2 }));
}

TEST(StandInLevels, UnloadUnregistersInReverseOrderAfterTheTerminator) {
	Observed::levels_terminated.clear();
	Engine engine(objects_test_init);
	test_host::LogWatch log;
	engine.initialize_all();
	engine.deinitialize(GDEXTENSION_INITIALIZATION_EDITOR);
	// Leaving the editor level must not take the classes along; they belong to the scene level and
	// go with it.
	EXPECT_EQ(engine.classes().size(), 2u);
	engine.deinitialize(GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_TRUE(engine.classes().empty());
	// Editor and scene were already left by hand. The list below has each level once, 3, 2, 1, 0,
	// so this call runs the two that remain and repeats none.
	engine.deinitialize_all();
	EXPECT_EQ(Observed::levels_terminated, (std::vector<int>{ 3, 2, 1, 0 }));

	std::vector<std::pair<ClassEventKind, std::string>> events;
	for (const test_host::ClassEvent &event : engine.class_events()) {
		EXPECT_EQ(event.level, GDEXTENSION_INITIALIZATION_SCENE);
		events.emplace_back(event.kind, event.class_name);
	}
	// Unregistering mirrors registering. The reverse order matters once classes derive from one
	// another, since a parent registered first then goes after its children.
	EXPECT_EQ(events, (std::vector<std::pair<ClassEventKind, std::string>>{
							  { ClassEventKind::REGISTERED, "ObjectsTestChild" },
							  { ClassEventKind::REGISTERED, "ObjectsTestProbe" },
							  { ClassEventKind::UNREGISTERED, "ObjectsTestProbe" },
							  { ClassEventKind::UNREGISTERED, "ObjectsTestChild" },
					  }));
	EXPECT_FALSE(Engine::class_info("ObjectsTestProbe").has_value());
	EXPECT_TRUE(log.empty());
}

TEST(StandInLevels, ALibraryLoadedAgainBindsItsMethodsAgain) {
	for (int load = 0; load < 2; load++) {
		// Lives for one round, so the first engine is gone before the second loads. State left
		// behind by the first load would upset the second binding.
		Engine engine(objects_test_init);
		engine.initialize_all();
		std::optional<test_host::ClassRecord> probe = Engine::class_info("ObjectsTestProbe");
		ASSERT_TRUE(probe.has_value()) << "load " << load;
		// The same 18 methods in both rounds: none lost because the names were taken for already
		// bound, and none listed twice.
		EXPECT_EQ(probe->methods.size(), 18u) << "load " << load;
	}
}

TEST(StandInLevels, TwoLibrariesSideBySideKeepTheirOwnClasses) {
	// Both engines are alive at once. The class lookup is shared between them, while classes()
	// lists what its own library registered.
	Engine first(objects_test_init);
	Engine second(objects_faulty_init);
	first.initialize_all();
	second.initialize_all();
	EXPECT_EQ(first.classes(), (std::vector<std::string>{ "ObjectsTestChild", "ObjectsTestProbe" }));
	EXPECT_EQ(second.classes(), (std::vector<std::string>{ "ObjectsTestFaulty", "ObjectsTestPropertied", "ObjectsTestVirtual" }));

	// Unloading one library must take away its own three classes and leave the other's two, both
	// in the list and in the shared lookup.
	second.deinitialize_all();
	EXPECT_TRUE(second.classes().empty());
	EXPECT_EQ(first.classes().size(), 2u);
	EXPECT_TRUE(Engine::class_info("ObjectsTestProbe").has_value());
}

TEST(StandInLevels, TheSameClassRegisteredTwiceIsRefused) {
	Engine first(objects_test_init);
	Engine second(objects_test_init);
	first.initialize_all();
	test_host::LogWatch log;
	// The names are already taken by the first engine, so the second ends up with no classes of
	// its own.
	second.initialize_all();
	EXPECT_TRUE(second.classes().empty());
	EXPECT_TRUE(log.contains("Attempt to register extension class 'ObjectsTestProbe', which appears to be already registered."));
	// Unloading the refused library must not remove the classes that share its names. The first
	// engine still has both, with the full method table.
	second.deinitialize_all();
	EXPECT_EQ(first.classes().size(), 2u);
	EXPECT_EQ(Engine::class_info("ObjectsTestProbe")->methods.size(), 18u);
}

TEST(StandInLevels, AClassNeedsItsParentRegisteredFirst) {
	{
		test_host::LogWatch log;
		Engine alone(objects_derived_init);
		alone.initialize_all();
		EXPECT_TRUE(alone.classes().empty());
		EXPECT_EQ(log.messages(), std::vector<std::string>{ "Method/function failed. Returning: false: Attempt to register an extension class 'ObjectsTestDerived' using non-existing parent class 'ObjectsTestProbe'." });
	}
	// Declared before `derived`, so it is destroyed after it and the parent class outlives the
	// class built on it.
	Engine base(objects_test_init);
	Engine derived(objects_derived_init);
	base.initialize_all();
	derived.initialize_all();
	EXPECT_EQ(derived.classes(), std::vector<std::string>{ "ObjectsTestDerived" });
	EXPECT_EQ(Engine::class_info("ObjectsTestDerived")->parent, "ObjectsTestProbe");
	// The table counts the class's own methods; the 18 of the parent are reached through the
	// parent and not copied.
	EXPECT_EQ(Engine::class_info("ObjectsTestDerived")->methods.size(), 1u);

	Variant object = Engine::create("ObjectsTestDerived");
	EXPECT_EQ(object.get_validated_object()->get_class(), String("ObjectsTestDerived"));
	EXPECT_TRUE(object.get_validated_object()->is_class("ObjectsTestProbe"));
	// bump is bound by the parent, so this call has to climb one class. It brings the counter to
	// 1, which twice_counter doubles to 2.
	Engine::call(object, "bump");
	EXPECT_EQ(Engine::call(object, "twice_counter"), Variant(2));
	// A derived object is accepted where a probe is expected, and its counter is read as 1 through
	// the parent's method.
	EXPECT_EQ(Engine::call(Engine::create("ObjectsTestProbe"), "counter_of", object), Variant(1));
}

class StandInClassTable : public ::testing::Test {
protected:
	Engine engine{ objects_test_init };
	// A fresh engine is loaded for each test and taken through all its levels, so the table is
	// complete when the body starts.
	void SetUp() override { engine.initialize_all(); }
};

TEST_F(StandInClassTable, ClassesAreOrdinaryRefCountedClassesWithMethodsOnly) {
	for (const std::string &name : engine.classes()) {
		SCOPED_TRACE(name);
		std::optional<test_host::ClassRecord> record = Engine::class_info(name);
		ASSERT_TRUE(record.has_value());
		EXPECT_EQ(record->parent, "RefCounted");
		EXPECT_TRUE(record->is_extension);
		EXPECT_TRUE(record->is_exposed);
		EXPECT_FALSE(record->is_virtual);
		EXPECT_FALSE(record->is_abstract);
		EXPECT_FALSE(record->is_runtime);
		// The record names the library that registered the class, which is what lets two loaded
		// libraries be told apart.
		EXPECT_EQ(record->library, engine.library());
		EXPECT_TRUE(record->properties.empty());
		EXPECT_TRUE(record->signals.empty());
		EXPECT_TRUE(record->constants.empty());
		EXPECT_TRUE(record->enums.empty());
	}
	EXPECT_EQ(Engine::class_info("RefCounted")->parent, "Object");
	// The root has no parent, shown as an empty name and not as a missing record.
	EXPECT_EQ(Engine::class_info("Object")->parent, "");
}

TEST_F(StandInClassTable, MethodsAreListedInBindingOrderWithTheirSignatures) {
	std::optional<test_host::ClassRecord> probe = Engine::class_info("ObjectsTestProbe");
	ASSERT_TRUE(probe.has_value());
	std::vector<std::string> names;
	for (const test_host::MethodRecord &method : probe->methods) {
		names.push_back(method.name);
	}
	// The order is that of binding, not the alphabet: adding or moving a bind call changes this
	// list and must be matched here.
	EXPECT_EQ(names, (std::vector<std::string>{ "add", "scale", "small", "flag", "describe", "echo", "length", "count", "byte_sum",
							 "counter_of", "is_object", "make_child", "bump", "bump_again", "get_counter", "cells", "holds", "alpha" }));

	struct Expected {
		const char *method;
		std::vector<std::string> arguments;
		std::vector<Variant::Type> types;
		Variant::Type result;
		bool is_const;
	};
	// Eleven of the 18 methods, picked to cover the different argument and result types. An
	// argument or result of type NIL stands for a Variant of any type, except in bump, where it
	// means no result.
	const Expected table[] = {
		{ "add", { "a", "b" }, { Variant::INT, Variant::INT }, Variant::INT, true },
		{ "scale", { "value", "factor" }, { Variant::FLOAT, Variant::FLOAT }, Variant::FLOAT, true },
		{ "describe", { "text", "name" }, { Variant::STRING, Variant::STRING_NAME }, Variant::STRING, true },
		{ "echo", { "value" }, { Variant::NIL }, Variant::NIL, true },
		{ "length", { "vector" }, { Variant::VECTOR3 }, Variant::FLOAT, true },
		{ "count", { "items" }, { Variant::ARRAY }, Variant::INT, true },
		{ "byte_sum", { "bytes" }, { Variant::PACKED_BYTE_ARRAY }, Variant::INT, true },
		{ "counter_of", { "other" }, { Variant::OBJECT }, Variant::INT, true },
		{ "make_child", {}, {}, Variant::OBJECT, true },
		{ "bump", {}, {}, Variant::NIL, false },
		{ "alpha", { "color" }, { Variant::COLOR }, Variant::FLOAT, true },
	};
	for (const Expected &expected : table) {
		SCOPED_TRACE(expected.method);
		std::optional<test_host::MethodRecord> method = Engine::method_info("ObjectsTestProbe", expected.method);
		ASSERT_TRUE(method.has_value());
		std::vector<std::string> arguments;
		std::vector<Variant::Type> types;
		for (const test_host::ArgumentRecord &argument : method->arguments) {
			arguments.push_back(argument.name);
			types.push_back(argument.type);
		}
		EXPECT_EQ(arguments, expected.arguments);
		EXPECT_EQ(types, expected.types);
		EXPECT_EQ(method->return_value.type, expected.result);
		EXPECT_EQ(method->is_const, expected.is_const);
		// Constness is recorded twice, as a field and as a flag bit, and the two must agree. The
		// comparison with zero turns the masked bit into a bool.
		EXPECT_EQ((method->flags & GDEXTENSION_METHOD_FLAG_CONST) != 0, expected.is_const);
		EXPECT_FALSE(method->is_vararg);
		EXPECT_FALSE(method->is_static);
	}
	// bump and echo both report a result of type NIL; has_return is what separates no result from
	// one of any type.
	EXPECT_FALSE(Engine::method_info("ObjectsTestProbe", "bump")->has_return);
	EXPECT_TRUE(Engine::method_info("ObjectsTestProbe", "echo")->has_return);
}

TEST_F(StandInClassTable, RecordsMetadataClassNamesAndDefaults) {
	std::optional<test_host::MethodRecord> add = Engine::method_info("ObjectsTestProbe", "add");
	// Integers of any width are Variant::INT, so the metadata is where the width shows: 64 bits
	// for add and 32 for the result of small.
	EXPECT_EQ(add->arguments[0].metadata, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64);
	EXPECT_EQ(add->return_value.metadata, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64);
	EXPECT_EQ(Engine::method_info("ObjectsTestProbe", "small")->return_value.metadata, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32);
	EXPECT_EQ(Engine::method_info("ObjectsTestProbe", "scale")->arguments[1].metadata, GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_DOUBLE);
	EXPECT_EQ(Engine::method_info("ObjectsTestProbe", "flag")->arguments[0].metadata, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE);

	std::optional<test_host::MethodRecord> echo = Engine::method_info("ObjectsTestProbe", "echo");
	// This usage bit says that NIL means "any type" here and not "nothing", for the argument and
	// for the result alike.
	EXPECT_NE(echo->arguments[0].usage & PROPERTY_USAGE_NIL_IS_VARIANT, 0u);
	EXPECT_NE(echo->return_value.usage & PROPERTY_USAGE_NIL_IS_VARIANT, 0u);
	// The type says no more than OBJECT, so the class a method accepts or returns is carried by
	// class_name.
	EXPECT_EQ(Engine::method_info("ObjectsTestProbe", "counter_of")->arguments[0].class_name, "ObjectsTestProbe");
	EXPECT_EQ(Engine::method_info("ObjectsTestProbe", "is_object")->arguments[0].class_name, "Object");
	EXPECT_EQ(Engine::method_info("ObjectsTestProbe", "make_child")->return_value.class_name, "RefCounted");
	std::optional<test_host::MethodRecord> holds = Engine::method_info("ObjectsTestProbe", "holds");
	EXPECT_EQ(holds->arguments[0].type, Variant::OBJECT);
	EXPECT_EQ(holds->arguments[0].class_name, "ObjectsTestChild");
	EXPECT_EQ(holds->arguments[0].hint, uint32_t(PROPERTY_HINT_RESOURCE_TYPE));
	std::optional<test_host::MethodRecord> cells = Engine::method_info("ObjectsTestProbe", "cells");
	EXPECT_EQ(cells->return_value.type, Variant::ARRAY);
	// A typed array is still of type ARRAY; the hint marks it as typed and the hint string names
	// the element type.
	EXPECT_EQ(cells->return_value.hint, uint32_t(PROPERTY_HINT_ARRAY_TYPE));
	EXPECT_EQ(cells->return_value.hint_string, "Vector2i");

	const std::optional<test_host::ClassRecord> probe = Engine::class_info("ObjectsTestProbe");
	for (const test_host::MethodRecord &method : probe->methods) {
		if (method.name == "scale") {
			// scale has two arguments and one default. Defaults fill from the end, so 2.0 belongs
			// to `factor` and `value` must be given.
			ASSERT_EQ(method.default_arguments.size(), 1u);
			EXPECT_EQ(method.default_arguments[0], Variant(2.0));
		} else {
			EXPECT_TRUE(method.default_arguments.empty()) << method.name;
		}
	}
}

TEST(StandInClassTableFaults, RefusesADuplicateNameAndExcessArgumentNames) {
	test_host::LogWatch log;
	Engine engine(objects_faulty_init);
	engine.initialize_all();
	// Two bad bindings, one message each. The class is registered all the same and keeps its one
	// good method.
	EXPECT_EQ(log.count(), 2u);
	EXPECT_TRUE(log.contains("Binding duplicate method: ObjectsTestFaulty::twice."));
	EXPECT_TRUE(log.contains("Method 'ObjectsTestFaulty::one()' definition has more arguments than the actual method."));
	std::optional<test_host::ClassRecord> faulty = Engine::class_info("ObjectsTestFaulty");
	ASSERT_EQ(faulty->methods.size(), 1u);
	// The first binding of twice stays in force after the duplicate is refused: 21 gives 42.
	EXPECT_EQ(Engine::call(Engine::create("ObjectsTestFaulty"), "twice", 21), Variant(42));

	std::optional<test_host::ClassRecord> virtual_class = Engine::class_info("ObjectsTestVirtual");
	// A virtual class has a record like the others but cannot be made from its name, so create()
	// answers nil.
	EXPECT_TRUE(virtual_class->is_virtual);
	EXPECT_EQ(Engine::create("ObjectsTestVirtual").get_type(), Variant::NIL);
}

TEST(StandInClassTableFaults, ListsPropertiesSignalsAndConstantsWhereAClassHasThem) {
	Engine engine(objects_faulty_init);
	engine.initialize_all();
	std::optional<test_host::ClassRecord> record = Engine::class_info("ObjectsTestPropertied");
	ASSERT_TRUE(record.has_value());
	EXPECT_EQ(record->properties, std::vector<std::string>{ "level" });
	EXPECT_EQ(record->signals, std::vector<std::string>{ "level_changed" });
	EXPECT_EQ(record->constants, std::vector<std::string>{ "LEVEL_MAX" });

	Variant object = Engine::create("ObjectsTestPropertied");
	// A bare pointer that holds no reference; `object` has to stay in scope while it is used.
	Object *propertied = object.get_validated_object();
	EXPECT_EQ(propertied->get("level"), Variant(1));
	propertied->set("level", 5);
	EXPECT_EQ(propertied->get("level"), Variant(5));
	EXPECT_EQ(Engine::call(object, "get_level"), Variant(5));
	Array args;
	args.push_back(8);
	// The value is changed by two routes, set() to 5 and then the bound setter to 8, and get()
	// sees both. callv() takes its arguments as one Array.
	propertied->callv("set_level", args);
	EXPECT_EQ(propertied->get("level"), Variant(8));
	EXPECT_NE(ClassDB::get_method("ObjectsTestPropertied", "get_level"), nullptr);
	// get_counter is bound on ObjectsTestProbe, so looking it up under this class has to fail.
	EXPECT_EQ(ClassDB::get_method("ObjectsTestPropertied", "get_counter"), nullptr);
}

TEST_F(StandInClassTable, CreateCallbackDeliversPostInitializeOnlyWhenAsked) {
	// Read after the engine is loaded, so objects that loading itself may have made do not enter
	// the count.
	const std::size_t before = test_host::live_object_count();
	Observed::postinitialize_count = 0;
	{
		Variant notified = Engine::create("ObjectsTestProbe", true);
		// Without the notification the object is still complete: it has its class and is counted
		// as live, but the post-initialize step is left to the caller.
		Variant silent = Engine::create("ObjectsTestProbe", false);
		ASSERT_EQ(notified.get_type(), Variant::OBJECT);
		EXPECT_EQ(String(notified.get_validated_object()->get_class()), String("ObjectsTestProbe"));
		EXPECT_TRUE(test_host::received_notification(notified, Object::NOTIFICATION_POSTINITIALIZE));
		EXPECT_FALSE(test_host::received_notification(silent, Object::NOTIFICATION_POSTINITIALIZE));
		EXPECT_EQ(Observed::postinitialize_count, 1);
		// The Variant is the sole owner. A creation path that kept a reference of its own would
		// show 2 here and leave the object alive after the block.
		EXPECT_EQ(Object::cast_to<RefCounted>(notified.get_validated_object())->get_reference_count(), 1);
		EXPECT_EQ(test_host::live_object_count(), before + 2);
	}
	// Both Variants went out of scope with the block, and the two objects with them.
	EXPECT_EQ(test_host::live_object_count(), before);
	EXPECT_EQ(Engine::create("NoSuchClass").get_type(), Variant::NIL);
}

} // namespace
} // namespace objects_test
