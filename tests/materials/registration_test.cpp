// The library's entry and class registration, as the engine sees them.

#include "library_entry.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <stand_in/script_stub.hpp>
#include <test_host/bound_methods.hpp>
#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <gdextension_interface.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace godot;
using test_host::ClassEventKind;
using test_host::Engine;

namespace {

// The order matters: it is compared with the order of registration, and its reverse with the order
// of unregistration.
const std::vector<std::string> CLASSES = { "OstrelProjectionSnapshot", "OstrelMaterialWalk", "OstrelMaterialBinding" };

// The arguments of the prop passes; the ordered forms add draw_ids.
std::vector<test_host::ExpectedArgument> prop_arguments(bool p_ordered) {
	std::vector<test_host::ExpectedArgument> arguments = { { "records", Variant::ARRAY }, { "pools", Variant::DICTIONARY }, { "planes", Variant::ARRAY },
		{ "shadow_planes", Variant::ARRAY }, { "shadows", Variant::BOOL }, { "torchlit", Variant::BOOL }, { "focus", Variant::VECTOR3 }, { "radius", Variant::FLOAT },
		{ "start", Variant::INT } };
	if (p_ordered) {
		// The ordered forms take draw_ids after start, so the first nine arguments have the same
		// positions in both forms.
		arguments.push_back({ "draw_ids", Variant::ARRAY });
	}
	return arguments;
}

// Both item passes share this list. The type NIL on item_script marks an argument that takes a
// value of any type.
std::vector<test_host::ExpectedArgument> item_arguments() {
	return { { "entries", Variant::ARRAY }, { "planes", Variant::ARRAY }, { "shadows", Variant::BOOL }, { "torchlit", Variant::BOOL }, { "focus", Variant::VECTOR3 },
		{ "radius", Variant::FLOAT }, { "start", Variant::INT }, { "item_script", Variant::NIL } };
}

// The bound methods of each class, in binding order, as the game's scripts call them.
const std::vector<test_host::ExpectedMethod> &expected_methods(const std::string &p_class) {
	// These tables are static because the function hands out references to them, which have to
	// outlive the call. An object argument also carries its class name, which is what the engine
	// checks before a call. A result of NIL stands for any type: snapshot_recipe_pose, for one,
	// answers an Array or, when it refuses, nil. That is not the same as NO_RESULT, which marks a
	// method that returns nothing.
	static const std::vector<test_host::ExpectedMethod> binding = {
		{ "compose_rgba8_alpha",
				{ { "image", Variant::PACKED_BYTE_ARRAY }, { "mask", Variant::PACKED_BYTE_ARRAY }, { "pixel_count", Variant::INT }, { "mask_stride", Variant::INT },
						{ "green_offset", Variant::INT } },
				Variant::PACKED_BYTE_ARRAY, true },
		{ "regenerate_character_resources", { { "core", Variant::OBJECT, "Object" }, { "delta", Variant::FLOAT }, { "town", Variant::BOOL } }, test_host::INT32_RESULT, false },
		{ "try_bind",
				{ { "node", Variant::OBJECT, "MeshInstance3D" }, { "bound", Variant::DICTIONARY }, { "actor", Variant::BOOL }, { "local", Variant::COLOR },
						{ "band", Variant::INT }, { "ambient", Variant::FLOAT }, { "debug_unlit", Variant::BOOL } },
				Variant::BOOL, false },
		{ "begin_walk",
				{ { "plan", Variant::DICTIONARY }, { "bound", Variant::DICTIONARY }, { "actor", Variant::BOOL }, { "local", Variant::COLOR },
						{ "band", Variant::INT }, { "visible_only", Variant::BOOL }, { "ambient", Variant::FLOAT }, { "debug_unlit", Variant::BOOL } },
				{ Variant::OBJECT, "RefCounted" }, false },
		{ "prepare_particle_birth",
				{ { "definition", Variant::DICTIONARY }, { "random", Variant::OBJECT, "RandomNumberGenerator" }, { "transform", Variant::TRANSFORM3D }, { "scale", Variant::FLOAT },
						{ "velocity_bonus", Variant::VECTOR3 }, { "blood", Variant::BOOL } },
				Variant::NIL, false },
		{ "scan_particle_emitters",
				{ { "nodes", Variant::ARRAY }, { "ends", Variant::PACKED_INT32_ARRAY }, { "flags", Variant::PACKED_INT32_ARRAY }, { "tags", Variant::ARRAY },
						{ "models", Variant::ARRAY }, { "start", Variant::INT }, { "planes", Variant::ARRAY }, { "standard_projection", Variant::BOOL } },
				Variant::INT, false },
		{ "sync_projection", { { "records", Variant::ARRAY }, { "casters", Variant::BOOL }, { "start", Variant::INT } }, Variant::INT, false },
		{ "sync_world_depth", { { "records", Variant::ARRAY }, { "start", Variant::INT } }, Variant::INT, false },
		{ "validate_projection_chunks", { { "records", Variant::ARRAY } }, Variant::BOOL, false },
		{ "begin_projection_snapshot", { { "records", Variant::ARRAY } }, { Variant::OBJECT, "RefCounted" }, false },
		{ "finish_projection_casters",
				{ { "records", Variant::DICTIONARY }, { "touched", Variant::DICTIONARY }, { "keys", Variant::ARRAY }, { "start", Variant::INT } },
				Variant::INT, false },
		{ "prop_onscreen", { { "node", Variant::OBJECT, "Node3D" }, { "planes", Variant::ARRAY } }, Variant::NIL, false },
		{ "prepare_projection_props", prop_arguments(false), Variant::INT, false },
		{ "ground_occupancy_token", { { "raw", Variant::DICTIONARY } }, Variant::NIL, false },
		{ "prepare_projection_props_ordered", prop_arguments(true), Variant::INT, false },
		{ "prepare_owned_projection_props", prop_arguments(true), Variant::INT, false },
		{ "prepare_projection_items", item_arguments(), Variant::INT, false },
		{ "prepare_owned_projection_items", item_arguments(), Variant::INT, false },
		{ "prepare_projection_light_edges",
				{ { "states", Variant::ARRAY }, { "planes", Variant::ARRAY }, { "flicker", Variant::FLOAT }, { "padding", Variant::FLOAT }, { "start", Variant::INT } },
				Variant::INT, false },
		{ "pack_pose_rows", { { "previous", Variant::PACKED_FLOAT32_ARRAY }, { "updates", Variant::ARRAY } }, Variant::NIL, false },
		{ "snapshot_recipe_pose", { { "bones", Variant::OBJECT, "Skeleton3D" }, { "record", Variant::DICTIONARY } }, Variant::NIL, false },
		{ "encode_morph_buffer", { { "positions", Variant::PACKED_VECTOR3_ARRAY }, { "normals", Variant::PACKED_VECTOR3_ARRAY } }, Variant::NIL, true },
		{ "deform_morph", { { "input", Variant::DICTIONARY } }, Variant::NIL, true },
		{ "snapshot_morph", { { "weights", Variant::DICTIONARY }, { "frames", Variant::ARRAY }, { "normals", Variant::ARRAY } }, Variant::NIL, true },
		{ "sync_scene_copies", { { "commands", Variant::ARRAY }, { "view", Variant::TRANSFORM3D }, { "debug_unlit", Variant::BOOL }, { "serial", Variant::INT } }, test_host::NO_RESULT, false },
		{ "prepare_scene_commands",
				{ { "records", Variant::ARRAY }, { "kind", Variant::STRING }, { "depth", Variant::BOOL }, { "blend", Variant::STRING }, { "layer", Variant::INT },
						{ "priority", Variant::INT }, { "draws", Variant::ARRAY }, { "commands", Variant::ARRAY }, { "start", Variant::INT } },
				Variant::INT, false },
		{ "mask_render_sources",
				{ { "nodes", Variant::ARRAY }, { "ends", Variant::PACKED_INT32_ARRAY }, { "hidden", Variant::DICTIONARY }, { "boundaries", Variant::DICTIONARY },
						{ "start", Variant::INT }, { "respect_boundaries", Variant::BOOL } },
				Variant::INT, false },
		{ "advance_fog",
				{ { "packet", Variant::DICTIONARY }, { "fog", Variant::PACKED_BYTE_ARRAY }, { "dimensions", Variant::VECTOR2I }, { "size", Variant::VECTOR2I },
						{ "rebuild", Variant::BOOL }, { "attenuation", Variant::FLOAT } },
				Variant::DICTIONARY, false },
		{ "build_glow_geometry",
				{ { "items", Variant::ARRAY }, { "definition", Variant::DICTIONARY }, { "frustum", Variant::AABB }, { "camera_basis", Variant::BASIS }, { "alpha_fade", Variant::BOOL } },
				Variant::NIL, false },
	};
	// The two advance methods differ only in the trailing cull_props, so a call written for one
	// has its first three arguments in the right place for the other.
	static const std::vector<test_host::ExpectedMethod> walk = {
		{ "advance", { { "bound", Variant::DICTIONARY }, { "ambient", Variant::FLOAT }, { "debug_unlit", Variant::BOOL } }, Variant::INT, false },
		{ "advance_props", { { "bound", Variant::DICTIONARY }, { "ambient", Variant::FLOAT }, { "debug_unlit", Variant::BOOL }, { "cull_props", Variant::BOOL } }, Variant::INT, false },
		{ "current", {}, Variant::ARRAY, true },
		{ "contexts", {}, Variant::DICTIONARY, true },
		{ "pending", {}, Variant::INT, true },
	};
	static const std::vector<test_host::ExpectedMethod> snapshot = {
		{ "valid", {}, Variant::BOOL, true },
	};
	// A name that matches neither comparison gets the snapshot table. A class added to CLASSES
	// therefore needs a branch of its own here, or it is compared with the wrong methods.
	return p_class == "OstrelMaterialBinding" ? binding : p_class == "OstrelMaterialWalk" ? walk : snapshot;
}

TEST(MaterialsRegistrationTest, EngineOlderThan47IsRefused) {
	// The parts of a version count from left to right: 4.6.9 is too old despite its high patch
	// number, and 3.9.0 despite its high minor number.
	for (const test_host::EngineVersion version : { test_host::EngineVersion{ 4, 6, 9 }, test_host::EngineVersion{ 3, 9, 0 } }) {
		// The watch has to start before the engine is built, because the library is loaded, and
		// here refused, in the Engine constructor.
		test_host::LogWatch log;
		Engine engine(ostrel_materials_init, version);
		EXPECT_FALSE(engine.loaded());
		EXPECT_TRUE(log.contains("Cannot load a GDExtension built for Godot 4.7.0 using an older version of Godot"));
		// Running the levels after a refused load must have no effect, so no class may appear.
		engine.initialize_all();
		EXPECT_TRUE(engine.classes().empty());
	}
}

TEST(MaterialsRegistrationTest, EntryAsksForLevelScene) {
	test_host::LogWatch log;
	// This is the lowest version that is accepted, the other side of the limit tested above.
	Engine engine(ostrel_materials_init, { 4, 7, 0 });
	ASSERT_TRUE(engine.loaded());
	// The engine calls an extension only from its minimum level on, so the scene level has to be
	// asked for in time for the classes to be registered.
	EXPECT_EQ(engine.initialization().minimum_initialization_level, GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_NE(engine.initialization().initialize, nullptr);
	EXPECT_NE(engine.initialization().deinitialize, nullptr);
	// A successful load is silent, so a message here points to a problem that did not stop the
	// load.
	EXPECT_TRUE(log.empty());
}

TEST(MaterialsRegistrationTest, OnlyLevelSceneRegistersAndUnloadUnregistersInReverse) {
	Engine engine(ostrel_materials_init);
	// The levels are run one at a time, in the engine's own order, to show at which of them the
	// classes appear.
	engine.initialize(GDEXTENSION_INITIALIZATION_CORE);
	engine.initialize(GDEXTENSION_INITIALIZATION_SERVERS);
	// The classes derive from an engine class and belong to the scene level, so nothing may be
	// registered at the two levels before it.
	EXPECT_TRUE(engine.classes().empty());
	engine.initialize(GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(engine.classes(), CLASSES);
	// The library's initializer is called for the editor level too and must ignore it, or the
	// classes would be registered twice.
	engine.initialize(GDEXTENSION_INITIALIZATION_EDITOR);
	EXPECT_EQ(engine.classes(), CLASSES);

	// This walks back through all the levels, and only the scene level may take the classes away.
	engine.deinitialize_all();
	EXPECT_TRUE(engine.classes().empty());
	std::vector<std::string> registered;
	std::vector<std::string> unregistered;
	// Both kinds of event come in one list in the order they happened. Splitting them keeps the
	// order within each kind, which the two comparisons below rely on.
	for (const test_host::ClassEvent &event : engine.class_events()) {
		(event.kind == ClassEventKind::REGISTERED ? registered : unregistered).push_back(event.class_name);
		// This holds for removals as well as registrations, so both have to happen at the scene
		// level.
		EXPECT_EQ(event.level, GDEXTENSION_INITIALIZATION_SCENE);
	}
	EXPECT_EQ(registered, CLASSES);
	// Going backwards means that a class is removed before those registered ahead of it:
	// OstrelMaterialBinding goes first and OstrelProjectionSnapshot last.
	EXPECT_EQ(unregistered, std::vector<std::string>(CLASSES.rbegin(), CLASSES.rend()));
}

TEST(MaterialsRegistrationTest, ClassesAreRefCountedWithBoundMethodsOnly) {
	Engine engine(ostrel_materials_init);
	engine.initialize_all();
	for (const std::string &name : CLASSES) {
		// The trace names the class in a failure, since the checks below are the same for all of
		// them.
		SCOPED_TRACE(name);
		const std::optional<test_host::ClassRecord> record = Engine::class_info(name);
		// This has to be an ASSERT because the lines below dereference the optional.
		ASSERT_TRUE(record.has_value());
		// With this parent, scripts hold the objects by reference and do not free them by hand.
		EXPECT_EQ(record->parent, "RefCounted");
		EXPECT_TRUE(record->is_extension);
		// Scripts create these classes themselves, which the engine does not allow for a virtual
		// or abstract class.
		EXPECT_FALSE(record->is_virtual);
		EXPECT_FALSE(record->is_abstract);
		EXPECT_TRUE(record->is_exposed);
		EXPECT_FALSE(record->is_runtime);
		// The helper answers a list of differences rather than a bool, so a failure prints which
		// methods do not match.
		EXPECT_THAT(test_host::bound_method_differences(name, expected_methods(name)), testing::IsEmpty());
	}
}

TEST(MaterialsRegistrationTest, ScriptsDriveAWalkThroughTheBoundMethods) {
	Engine engine(ostrel_materials_init);
	engine.initialize_all();
	// The watch starts after the classes are registered, so it covers only the calls made by this
	// test.
	test_host::LogWatch log;
	// The count is taken before the inner block and compared after it. By then the Variants and
	// Dictionaries made inside have dropped their references, so an object that is still alive has
	// leaked.
	const size_t live_before = test_host::live_object_count();
	{
		const Variant binding = Engine::create("OstrelMaterialBinding");
		ASSERT_EQ(binding.get_type(), Variant::OBJECT);
		EXPECT_TRUE(test_host::received_notification(binding, Object::NOTIFICATION_POSTINITIALIZE));

		// A nil node passes the engine's class check and reaches the method as null, which answers
		// false without a message.
		EXPECT_EQ(Engine::call(binding, "try_bind", Variant(), Dictionary(), false, Color(), int64_t(0), 0.25, false), Variant(false));
		// An object of another class fails the call's class check and reaches the method as null.
		MeshInstance3D *mesh_node = materials_test::bindable_mesh_node(1);
		Node3D *other = memnew(Node3D);
		Dictionary bound;
		materials_test::add_entry(bound, mesh_node, materials_test::nil_cache());
		// The wrong node gets an entry as well, so its refusal cannot be blamed on a missing one.
		materials_test::add_entry(bound, other, materials_test::nil_cache());
		// Here try_call is used because it hands back the error along with the value, and this
		// call is expected to raise one.
		const test_host::CallResult other_class = Engine::try_call(binding, "try_bind", other, bound, false, Color(), int64_t(0), 0.25, false);
		EXPECT_EQ(other_class.value, Variant(false));
		EXPECT_EQ(other_class.error.error, GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT);
		// The same arguments with a real MeshInstance3D succeed, which shows that only the class
		// of the node made the call before fail.
		EXPECT_EQ(Engine::call(binding, "try_bind", mesh_node, bound, false, Color(), int64_t(0), 0.25, false), Variant(true));
		// Nodes are not reference counted, so both have to be freed here or the count of live
		// objects would not match at the end.
		memdelete(mesh_node);
		memdelete(other);

		// An empty plan still needs every key with its exact type, as the change to "ends" further
		// down shows.
		Dictionary plan;
		plan[String("nodes")] = Array();
		plan[String("ends")] = PackedInt32Array();
		plan[String("parents")] = PackedInt32Array();
		plan[String("material_flags")] = PackedInt32Array();
		const Variant walk = Engine::call(binding, "begin_walk", plan, Dictionary(), false, Color(), int64_t(0), false, 0.25, false);
		// The lines below use the object, so a null answer has to end the test here.
		ASSERT_NE(walk.get_validated_object(), nullptr);
		EXPECT_EQ(walk.get_validated_object()->get_class(), String("OstrelMaterialWalk"));
		EXPECT_TRUE(test_host::received_notification(walk, Object::NOTIFICATION_POSTINITIALIZE));
		// With no nodes to visit, the first step already answers -1 and nothing is pending.
		EXPECT_EQ(Engine::call(walk, "advance", Dictionary(), 0.25, false), Variant(int64_t(-1)));
		EXPECT_EQ(Engine::call(walk, "pending"), Variant(int64_t(0)));

		// A plain Array in place of the PackedInt32Array is refused even though both are empty:
		// the type is checked, not just the contents. The answer is null, and the log must stay
		// empty.
		plan[String("ends")] = Array();
		EXPECT_EQ(Engine::call(binding, "begin_walk", plan, Dictionary(), false, Color(), int64_t(0), false, 0.25, false).get_validated_object(), nullptr);

		// A walk that a script makes itself is empty.
		const Variant direct = Engine::create("OstrelMaterialWalk");
		EXPECT_EQ(Engine::call(direct, "advance_props", Dictionary(), 0.25, false, true), Variant(int64_t(-1)));
		// The getters must also work on a walk that has had no plan, answering an empty Array and
		// not nil.
		EXPECT_EQ(Engine::call(direct, "current"), Variant(Array()));
		EXPECT_EQ(Engine::create("OstrelProjectionSnapshot").get_type(), Variant::OBJECT);
	}
	// This also covers the walks, which nothing but the Variants of the block was holding.
	EXPECT_EQ(test_host::live_object_count(), live_before);
	EXPECT_TRUE(log.empty());
}

TEST(MaterialsRegistrationTest, ScriptsComposeAlphaAndRegenerateResources) {
	Engine engine(ostrel_materials_init);
	engine.initialize_all();
	test_host::LogWatch log;
	const Variant binding = Engine::create("OstrelMaterialBinding");
	const PackedByteArray image({ 1, 2, 3, 4 });
	// One pixel, a stride of one and an offset of zero select the mask's only byte. It replaces
	// the fourth byte of the image, so 1, 2, 3, 4 becomes 1, 2, 3, 9 with the colour bytes
	// untouched.
	EXPECT_EQ(Engine::call(binding, "compose_rgba8_alpha", image, PackedByteArray({ 9 }), int64_t(1), int64_t(1), int64_t(0)), Variant(PackedByteArray({ 1, 2, 3, 9 })));

	Ref<stand_in::ScriptStub> script = memnew(stand_in::ScriptStub);
	// The stub gives the core the properties of a character script, so the method can be tested
	// without a real one.
	script->add_property("mana", 1.0).add_property("stamina", 2.0).add_property("base_max_mana", int64_t(35));
	script->add_property("base_max_stamina", int64_t(-1)).add_property("effect_values", Dictionary());
	script->add_property("running", false).add_property("pathing", false);
	const Ref<RefCounted> core = memnew(RefCounted);
	// The properties belong to the script, so the core has none of them until it is attached.
	core->set_script(script);
	// With a delta of 1.0 outside town, mana goes from 1.0 to 2.0. The method writes it back to
	// the core, so it is read from there.
	EXPECT_EQ(Engine::call(binding, "regenerate_character_resources", core, 1.0, false), Variant(int64_t(1)));
	EXPECT_EQ(core->get("mana"), Variant(2.0));
	// A missing core answers 0 and leaves no message, as the check of the log below confirms.
	EXPECT_EQ(Engine::call(binding, "regenerate_character_resources", Variant(), 1.0, false), Variant(int64_t(0)));
	EXPECT_TRUE(log.empty());
}

#ifndef _WIN32
// A script that hands try_bind a node it freed makes godot-cpp read the freed node: the stand-in
// stops the test there, naming the hazard.
TEST(MaterialsRegistrationDeathTest, AFreedNodeGivenToTryBindIsAUseAfterFree) {
	// GoogleTest runs suites whose name ends in DeathTest before the others, which keeps the
	// process simple at the moment it is forked.
	Engine engine(ostrel_materials_init);
	engine.initialize_all();
	const Variant binding = Engine::create("OstrelMaterialBinding");
	MeshInstance3D *mesh_node = materials_test::bindable_mesh_node(1);
	Dictionary bound;
	materials_test::add_entry(bound, mesh_node, materials_test::nil_cache());
	// The Variant is made while the node is alive, because making it from a freed pointer would
	// itself read freed memory. After the memdelete it still refers to the old node, just as a
	// script's variable would.
	const Variant freed(mesh_node);
	memdelete(mesh_node);
	// The call runs in a child process, so only that process is stopped. The pattern has to match
	// its error output, where parameter 0 is the node.
	EXPECT_DEATH(Engine::try_call(binding, "try_bind", freed, bound, false, Color(), int64_t(0), 0.25, false),
			"use after free: a freed object reached object parameter 0 .* of OstrelMaterialBinding::try_bind");
}
#endif

} // namespace
