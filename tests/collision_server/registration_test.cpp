// The library's entry and class registration, as the engine sees them.

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/classes/object.hpp>

#include <gdextension_interface.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Loads the library through its C entry point into a test engine and checks what that engine gets
// to see. Constructing an Engine runs the entry, and loaded tells whether it was accepted; classes
// appear only once the initialization levels are run. The tests then read the class list, the
// class details, the event record and the number of live objects. Where messages matter, the
// LogWatch is created before the Engine so that it also catches those printed while loading.
extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

using test_host::ClassEventKind;
using test_host::Engine;

// The five classes in registration order; the lease and the journal exist on Windows only.
const std::vector<std::string> PLATFORM_CLASSES = {
	"OstrelCollisionKernel",
#ifdef _WIN32
	"OstrelCheckpointLease",
	"OstrelAccountJournal",
#endif
	"OstrelServerConsole",
	"OstrelPasswordVerifier",
};

// The last case has a higher minor number than 4.7 but a lower major one, so comparing minor
// numbers alone would wrongly let 3.9.0 in.
TEST(collision_registration, an_engine_older_than_4_7_is_refused_with_godot_cpps_message) {
	const struct {
		test_host::EngineVersion version;
		const char *shown;
	} cases[] = {
		{ { 4, 6, 2 }, "(4.6.2)" },
		{ { 4, 0, 0 }, "(4.0.0)" },
		{ { 3, 9, 0 }, "(3.9.0)" },
	};
	for (const auto &c : cases) {
		test_host::LogWatch log;
		Engine engine(ostrel_collision_init, c.version);
		EXPECT_FALSE(engine.loaded()) << c.shown;
		EXPECT_TRUE(log.contains(std::string("Cannot load a GDExtension built for Godot 4.7.0 using an older version of Godot ") + c.shown))
				<< c.shown;
		// The refusal prints this one message and nothing else.
		EXPECT_EQ(log.count(), 1u);
		EXPECT_TRUE(engine.classes().empty());
		EXPECT_FALSE(Engine::class_info("OstrelCollisionKernel").has_value());
	}
}

TEST(collision_registration, engines_from_4_7_on_load_the_library) {
	// Starts at the lowest accepted version itself. In 5.0.0 the minor number is below 7, but the
	// higher major number decides.
	const test_host::EngineVersion versions[] = { { 4, 7, 0 }, { 4, 7, 3 }, { 4, 8, 0 }, { 5, 0, 0 } };
	for (const auto &version : versions) {
		test_host::LogWatch log;
		Engine engine(ostrel_collision_init, version);
		ASSERT_TRUE(engine.loaded()) << version.major << "." << version.minor;
		// The library asks to be called from the scene level on, the level at which it registers
		// its classes.
		EXPECT_EQ(engine.initialization().minimum_initialization_level, GDEXTENSION_INITIALIZATION_SCENE);
		EXPECT_NE(engine.initialization().initialize, nullptr);
		EXPECT_NE(engine.initialization().deinitialize, nullptr);
		EXPECT_TRUE(log.empty());
	}
}

TEST(collision_registration, only_level_scene_registers) {
	Engine engine(ostrel_collision_init);
	ASSERT_TRUE(engine.loaded());
	engine.initialize(GDEXTENSION_INITIALIZATION_CORE);
	engine.initialize(GDEXTENSION_INITIALIZATION_SERVERS);
	EXPECT_TRUE(engine.classes().empty());
	// The editor level is run ahead of the scene level on purpose: the list is still empty then,
	// so a class registered at the wrong level would show.
	engine.initialize(GDEXTENSION_INITIALIZATION_EDITOR);
	EXPECT_TRUE(engine.classes().empty());
	engine.initialize(GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(engine.classes(), PLATFORM_CLASSES);
}

// The lists of properties, signals, constants and enums must be empty for each class, so adding
// one to a class means changing this test as well.
TEST(collision_registration, classes_derive_ref_counted_and_carry_methods_only) {
	test_host::LogWatch log;
	Engine engine(ostrel_collision_init);
	engine.initialize_all();
	const std::vector<std::string> registered = engine.classes();
	EXPECT_EQ(registered, PLATFORM_CLASSES);
	for (const std::string &name : registered) {
		SCOPED_TRACE(name);
		const auto info = Engine::class_info(name);
		// Stops the test here because the lines below read through the optional.
		ASSERT_TRUE(info.has_value());
		EXPECT_EQ(info->parent, "RefCounted");
		EXPECT_TRUE(info->is_extension);
		EXPECT_FALSE(info->is_virtual);
		EXPECT_FALSE(info->is_abstract);
		EXPECT_TRUE(info->is_exposed);
		EXPECT_FALSE(info->is_runtime);
		EXPECT_EQ(info->level, GDEXTENSION_INITIALIZATION_SCENE);
		EXPECT_TRUE(info->properties.empty());
		EXPECT_TRUE(info->signals.empty());
		EXPECT_TRUE(info->constants.empty());
		EXPECT_TRUE(info->enums.empty());
	}
	EXPECT_TRUE(log.empty());
}

TEST(collision_registration, unload_unregisters_in_reverse_order) {
	// Both lists live outside the block so that they can be compared after the engine is gone.
	std::vector<std::string> registered;
	std::vector<test_host::ClassEvent> events;
	{
		Engine engine(ostrel_collision_init);
		engine.initialize_all();
		registered = engine.classes();
		EXPECT_EQ(registered, PLATFORM_CLASSES);
		engine.deinitialize_all();
		EXPECT_TRUE(engine.classes().empty());
		events = engine.class_events();
	}
	std::vector<std::string> unregistered;
	for (const test_host::ClassEvent &event : events) {
		if (event.kind == ClassEventKind::UNREGISTERED) {
			unregistered.push_back(event.class_name);
		}
	}
	// Turning the unregistered names around should give the registration order. Without the
	// Windows classes, console follows kernel and verifier comes last, so unloading must begin
	// with the verifier and end with the kernel.
	std::reverse(unregistered.begin(), unregistered.end());
	EXPECT_EQ(unregistered, registered);
	EXPECT_FALSE(Engine::class_info("OstrelCollisionKernel").has_value());
}

TEST(collision_registration, instances_are_made_by_the_engine_and_freed_with_their_last_reference) {
	Engine engine(ostrel_collision_init);
	engine.initialize_all();
	for (const std::string &name : engine.classes()) {
		SCOPED_TRACE(name);
		// Measured afresh for each class, so the checks need only the difference and not the
		// absolute count.
		const std::size_t before = test_host::live_object_count();
		{
			godot::Variant instance = Engine::create(name);
			ASSERT_EQ(instance.get_type(), godot::Variant::OBJECT);
			EXPECT_EQ(test_host::live_object_count(), before + 1);
			EXPECT_TRUE(test_host::received_notification(instance, godot::Object::NOTIFICATION_POSTINITIALIZE));
			godot::Variant second_reference = instance;
			// Dropping the first of two references must not free the object; the end of the block
			// drops the second, and the count returns to its starting value.
			instance = godot::Variant();
			EXPECT_EQ(test_host::live_object_count(), before + 1);
		}
		EXPECT_EQ(test_host::live_object_count(), before);

		// With false as the second argument the instance is created without the post-initialize
		// notification.
		godot::Variant quiet = Engine::create(name, false);
		EXPECT_FALSE(test_host::received_notification(quiet, godot::Object::NOTIFICATION_POSTINITIALIZE));
	}
}

} // namespace
