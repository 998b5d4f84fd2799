// Reusing the scripts' cached scene commands per pass, and keeping each command's copy node in
// step with its source.

#include "material_binding.hpp"
#include "mirror_fixture.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/texture2d.hpp>
#include <stand_in/scene.hpp>
#include <stand_in/script_stub.hpp>

#include <algorithm>
#include <functional>
#include <limits>

using namespace godot;
using namespace materials_test;

namespace {

// Runs the binding's two scene passes and checks what they change. The first walks the records
// from a start index, appends each accepted command and its summary to two lists, stores an order
// in the command and answers the index where it stopped. The second takes the command list and
// brings each copy node in step with its source, or hides the copy. Tests call them in that order,
// or put a command in the list by hand to try the second alone. Dictionaries are shared by
// reference, so an edit through one handle reaches the records and the list too.
const String KIND = "opaque";
const String BLEND = "mix";
// These values serve twice: add_entry stores them in the command and prepare asks for them, so a
// fresh entry matches until a test changes it.
constexpr int64_t LAYER = 0;
constexpr int64_t PRIORITY = 2;

// A scene record whose "opaque" command matches the pass, and that command's copy.
struct SceneEntry {
	// Both nodes become children of the scene root, so these pointers own nothing. A test that
	// frees the source leaves this pointer dangling and must not use it again.
	MeshInstance3D *source = nullptr;
	MeshInstance3D *copy = nullptr;
	// Copying a Dictionary copies a handle to the same storage. The command here is therefore the
	// one nested in the record under "prepared_draws", and a test can alter either through this
	// struct.
	Dictionary record;
	Dictionary command;
};

class MaterialsSceneCommandsTest : public MirrorRecordsTest {
protected:
	SceneEntry &add_entry(const Variant &p_summary = String("draw")) {
		SceneEntry entry;
		entry.source = memnew(MeshInstance3D);
		entry.source->set_mesh(stand_in::mesh_with_surfaces(1));
		// The transform differs from the copy's default so that a sync has to write it. With the
		// default view the depth is z, here -3, which makes the sorting offset the order plus 3.
		entry.source->set_transform(Transform3D(Basis(), Vector3(1.0f, 2.0f, -3.0f)));
		entry.copy = memnew(MeshInstance3D);
		entry.copy->set_script(copy_script);
		scene.root()->add_child(entry.source);
		scene.root()->add_child(entry.copy);

		Ref<ShaderMaterial> material = memnew(ShaderMaterial);
		entry.command[String("mesh")] = entry.source->get_mesh();
		entry.command[String("depth")] = true;
		entry.command[String("blend")] = BLEND;
		entry.command[String("layer")] = LAYER;
		entry.command[String("priority")] = PRIORITY;
		entry.command[String("backing")] = backing;
		entry.command[String("summary")] = p_summary;
		entry.command[String("source")] = entry.source;
		entry.command[String("copy")] = entry.copy;
		entry.command[String("material")] = material;
		// Six nil slots mean that no parameter has been passed on yet, so the first sync writes
		// those the source has.
		entry.command[String("parameters")] = nil_cache();
		Dictionary prepared;
		prepared[KIND] = entry.command;
		entry.record[String("source")] = entry.source;
		entry.record[String("backing")] = backing;
		entry.record[String("prepared_draws")] = prepared;
		entries.push_back(entry);
		records.append(entry.record);
		return entries.back();
	}

	// Answers the index of the first record the pass would not take, or the number of records when
	// it got through them all. A caller can deal with that record itself and resume at the next
	// index.
	int64_t prepare(int64_t p_start = 0, int64_t p_layer = LAYER) {
		return binding->prepare_scene_commands(records, KIND, true, BLEND, p_layer, PRIORITY, draws, commands, p_start);
	}

	// The serial ends up in the copy's "last_frame" script property.
	void sync(bool p_debug_unlit = false, int64_t p_serial = 7) { binding->sync_scene_copies(commands, view, p_debug_unlit, p_serial); }

	static Ref<ShaderMaterial> material_of(const SceneEntry &p_entry) { return p_entry.command[String("material")]; }

public:
	Ref<Material> backing = memnew(Material);
	// Gives each copy a "last_frame" property for the sync to set. It starts at -1, which no test
	// uses as a serial, so a stored serial shows that the sync reached the copy.
	Ref<stand_in::ScriptStub> copy_script = [] {
		Ref<stand_in::ScriptStub> script = memnew(stand_in::ScriptStub);
		script->add_property("last_frame", int64_t(-1));
		return script;
	}();
	// A deque keeps references to its elements valid when more are pushed at the back. A vector
	// could move them, and a test that holds the first entry while adding a second would be left
	// with a dangling reference.
	std::deque<SceneEntry> entries;
	// The lists and the entries must be public: a table of lambdas reaches them through a
	// reference to this class, which C++ does not allow for protected members from a test's
	// derived class.
	Array draws;
	Array commands;
	Transform3D view;
};

TEST_F(MaterialsSceneCommandsTest, StartOutsideTheRecordsAnswersTheStart) {
	add_entry();
	// With one record, -1 and 2 lie outside the range, and the largest int64 would overflow if the
	// pass added anything to it before checking.
	for (const int64_t start : { int64_t(-1), int64_t(2), std::numeric_limits<int64_t>::max() }) {
		EXPECT_EQ(prepare(start), start);
	}
	// A start equal to the number of records is an empty range, with nothing to collect.
	EXPECT_EQ(prepare(1), 1);
	EXPECT_TRUE(draws.is_empty());
	EXPECT_TRUE(commands.is_empty());
}

TEST_F(MaterialsSceneCommandsTest, MatchingCommandsAreCollectedWithTheirOrder) {
	draws.append(String("earlier"));
	SceneEntry &first = add_entry(String("first"));
	SceneEntry &hidden = add_entry(String("hidden"));
	SceneEntry &second = add_entry(int64_t(42));
	// A hidden source is passed over, not refused: the walk goes on to the third record and the
	// answer still counts this one.
	hidden.source->hide();
	hidden.record[String("prepared_draws")] = String("malformed"); // never read for a hidden source
	first.command[String("order")] = String("stale");
	// Building the entries and hiding a node are logged as engine writes too, so the log is
	// emptied just before the pass under test.
	stand_in::clear_engine_writes();

	EXPECT_EQ(prepare(), 3);
	EXPECT_EQ(draws, array_of(String("earlier"), String("first"), int64_t(42)));
	ASSERT_EQ(commands.size(), 2);
	// The commands are the records' own Dictionaries.
	EXPECT_EQ(commands[0], Variant(first.command));
	first.command[String("probe")] = true;
	EXPECT_TRUE(Dictionary(commands[0]).has(String("probe")));
	// The orders match the summaries' positions in draws: "earlier" holds 0, so the two commands
	// get 1 and 2, and the stale value is replaced. The hidden record uses up no number.
	EXPECT_EQ(first.command[String("order")], Variant(int64_t(1)));
	EXPECT_EQ(second.command[String("order")], Variant(int64_t(2)));
	EXPECT_FALSE(hidden.command.has(String("order")));
	EXPECT_EQ(stand_in::engine_write_count(), 0u);
}

TEST_F(MaterialsSceneCommandsTest, ARecordWhoseCommandMustBeRebuiltIsRefused) {
	struct Refusal {
		const char *name;
		std::function<void(SceneEntry &)> apply;
	};
	// Each row makes an otherwise matching record unusable. The type counts as well as the value:
	// a blend of the same text as a StringName, or layer 0 as 0.0, is refused. The recipe metadata
	// refuses by being present, even when it is false.
	const Refusal refusals[] = {
		{ "source missing", [](SceneEntry &e) { e.record.erase(String("source")); } },
		{ "source a weak reference", [](SceneEntry &e) { e.record[String("source")] = UtilityFunctions::weakref(e.source); } },
		{ "source freed", [](SceneEntry &e) { memdelete(e.source); } },
		{ "source scripted", [](SceneEntry &e) { attach_script(e.source); } },
		{ "source skinned", [](SceneEntry &e) { e.source->set_skin(new_skin()); } },
		{ "source a recipe base", [](SceneEntry &e) { e.source->set_meta("ostrel_recipe_base", false); } },
		{ "prepared draws not a Dictionary", [](SceneEntry &e) { e.record[String("prepared_draws")] = Array(); } },
		{ "no command for the kind", [](SceneEntry &e) { e.record[String("prepared_draws")] = Dictionary(); } },
		{ "empty command", [](SceneEntry &e) { e.command.clear(); } },
		{ "another mesh", [](SceneEntry &e) { e.command[String("mesh")] = stand_in::mesh_with_surfaces(1); } },
		{ "mesh missing", [](SceneEntry &e) { e.command.erase(String("mesh")); } },
		{ "mesh missing on both", [](SceneEntry &e) { e.command.erase(String("mesh")); e.source->set_mesh(Ref<Mesh>()); } },
		{ "depth as an int", [](SceneEntry &e) { e.command[String("depth")] = int64_t(1); } },
		{ "blend as a StringName", [](SceneEntry &e) { e.command[String("blend")] = StringName(BLEND); } },
		{ "layer as a real", [](SceneEntry &e) { e.command[String("layer")] = 0.0; } },
		{ "another priority", [](SceneEntry &e) { e.command[String("priority")] = PRIORITY + 1; } },
		{ "another backing", [](SceneEntry &e) { e.record[String("backing")] = Variant(); } },
		{ "no summary", [](SceneEntry &e) { e.command.erase(String("summary")); } },
	};
	for (const Refusal &refusal : refusals) {
		SCOPED_TRACE(refusal.name);
		records.clear();
		draws.clear();
		commands.clear();
		add_entry();
		// The broken record sits at index 1 between two good ones. The first call collects record
		// 0 and stops at 1; the call from 2 collects the last record and answers 3, so the lists
		// grow from one item to two.
		refusal.apply(add_entry());
		add_entry();
		EXPECT_EQ(prepare(), 1);
		EXPECT_EQ(draws.size(), 1);
		EXPECT_EQ(commands.size(), 1);
		EXPECT_EQ(prepare(2), 3);
		EXPECT_EQ(draws.size(), 2);
	}
	// A command without a mesh matches a source without one.
	records.clear();
	SceneEntry &meshless = add_entry();
	meshless.source->set_mesh(Ref<Mesh>());
	// The key has to be there even when the mesh is null: with the key erased and the source's
	// mesh null, the table above expects a refusal.
	meshless.command[String("mesh")] = Ref<Mesh>();
	EXPECT_EQ(prepare(), 1);
}

TEST_F(MaterialsSceneCommandsTest, SyncBringsTheCopyInStepAndThenWritesOnlySerialAndVisibility) {
	SceneEntry &entry = add_entry();
	entry.source->set_custom_aabb(AABB(Vector3(-1.0f, 0.0f, -1.0f), Vector3(2.0f, 3.0f, 2.0f)));
	entry.source->set_instance_shader_parameter("source_lit", true);
	entry.source->set_instance_shader_parameter("scene_ambient", 0.5);
	entry.copy->hide();
	ASSERT_EQ(prepare(), 1);
	// This handle is taken before the sync, so it can show that the pass wrote into the existing
	// Array and did not put a new one in the command.
	const Array cache = entry.command[String("parameters")];
	stand_in::clear_engine_writes();

	sync(true, 11);
	EXPECT_EQ(writes_to(entry.copy), (std::vector<std::string>{ "custom_aabb", "transform", "material_override", "instance_shader_parameter:source_lit", "instance_shader_parameter:scene_ambient", "instance_shader_parameter:debug_unlit", "sorting_offset", "visible" }));
	EXPECT_EQ(entry.copy->get_custom_aabb(), entry.source->get_custom_aabb());
	EXPECT_EQ(entry.copy->get_global_transform(), entry.source->get_global_transform());
	EXPECT_EQ(entry.copy->get_material_override(), Ref<Material>(material_of(entry)));
	EXPECT_EQ(entry.copy->get_instance_shader_parameter("scene_ambient"), Variant(0.5));
	EXPECT_TRUE(entry.copy->is_visible());
	EXPECT_EQ(entry.copy->get("last_frame"), Variant(int64_t(11)));
	// The cache is updated in place, slot by slot; parameters the source lacks stay nil.
	EXPECT_TRUE(same_array(entry.command[String("parameters")], cache));
	// Slot 0 is source_lit, slot 3 is scene_ambient and slot 5 is the debug switch, which comes
	// from the sync's argument and not from the source.
	EXPECT_EQ(cache, array_of(true, Variant(), Variant(), 0.5, Variant(), true));

	stand_in::clear_engine_writes();
	sync(true, 12);
	// Nothing but the serial differs from the last call. Visibility is written even though the
	// copy is already visible, while the other properties are compared first.
	EXPECT_EQ(writes_to(entry.copy), std::vector<std::string>{ "visible" });
	EXPECT_EQ(entry.copy->get("last_frame"), Variant(int64_t(12)));

	// The debug switch is written whenever it changes.
	stand_in::clear_engine_writes();
	sync(false, 13);
	EXPECT_EQ(writes_to(entry.copy), (std::vector<std::string>{ "instance_shader_parameter:debug_unlit", "visible" }));
}

TEST_F(MaterialsSceneCommandsTest, ACopyWithoutAUsableSourceIsHiddenAndOneWithoutACopySkipped) {
	const std::function<void(SceneEntry &)> changes[] = {
		[](SceneEntry &e) { memdelete(e.source); },
		[](SceneEntry &e) { e.command[String("source")] = UtilityFunctions::weakref(e.source); },
		[](SceneEntry &e) { e.source->hide(); },
		[](SceneEntry &e) { take_out_of_tree(e.source); },
	};
	for (const auto &change : changes) {
		records.clear();
		commands.clear();
		SceneEntry &entry = add_entry();
		// The command is collected while its source is still usable. The change comes between the
		// two passes, as when a node is freed or hidden after its command was listed.
		ASSERT_EQ(prepare(), 1);
		change(entry);
		stand_in::clear_engine_writes();
		sync();
		EXPECT_EQ(writes_to(entry.copy), std::vector<std::string>{ "visible" });
		EXPECT_FALSE(entry.copy->is_visible());
	}

	// Without a live copy nothing is read after "source" and "copy", and nothing is written.
	Dictionary bare;
	bare[String("copy")] = Variant();
	commands = array_of(bare, String("not a command"), Variant());
	stand_in::clear_engine_writes();
	sync();
	EXPECT_EQ(stand_in::engine_write_count(), 0u);
	// Looking up a missing key through a writable Dictionary inserts it with nil, so the keys
	// record what was read. "source" comes second because "copy" was already there.
	EXPECT_EQ(bare.keys(), array_of(String("copy"), String("source")));
}

TEST_F(MaterialsSceneCommandsTest, SyncAddsTheKeysItReadsToACommandThatLacksThem) {
	SceneEntry &entry = add_entry();
	Dictionary command;
	command[String("source")] = entry.source;
	command[String("copy")] = entry.copy;
	commands.append(command);
	sync();
	// Keys keep their insertion order, so this list is also the order in which the sync reads
	// them. A rearranged lookup in the pass would change it.
	EXPECT_EQ(command.keys(), array_of(String("source"), String("copy"), String("material"), String("backing"), String("layer"), String("parameters"), String("order")));
	EXPECT_TRUE(entry.copy->get_material_override().is_null());
	EXPECT_TRUE(entry.copy->is_visible());
}

TEST_F(MaterialsSceneCommandsTest, TheSceneShadowFollowsTheBackingOfLayerZero) {
	const Ref<Texture2D> texture = memnew(Texture2D);
	struct Case {
		const char *name;
		Variant layer;
		Variant meta; // the backing's shadow texture; nil: no metadata
		Variant image; // scene_shadow_image afterwards; nil: untouched
		Variant present;
	};
	const Case cases[] = {
		{ "a texture", int64_t(0), texture, texture, true },
		{ "a value that is not an object", int64_t(0), int64_t(5), int64_t(5), false },
		{ "no metadata", int64_t(0), Variant(), Variant(), Variant() },
		{ "another layer", int64_t(1), texture, Variant(), Variant() },
		{ "layer nil reads as 0", Variant(), texture, texture, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The member has to be replaced before add_entry, which stores its current value in the
		// command. A new Material also keeps one case's metadata out of the next.
		backing = memnew(Material);
		if (c.meta.get_type() != Variant::NIL) {
			backing->set_meta("mirn_source_shadow_texture", c.meta);
		}
		records.clear();
		commands.clear();
		SceneEntry &entry = add_entry();
		entry.command[String("layer")] = c.layer;
		// The command goes straight into the list, because the first pass would refuse a layer
		// that differs from the one it is asked for.
		commands.append(entry.command);
		sync();
		const Ref<ShaderMaterial> material = material_of(entry);
		EXPECT_EQ(material->get_shader_parameter("scene_shadow_image"), c.image);
		EXPECT_EQ(material->get_shader_parameter("has_scene_shadow"), c.present);

		// The second sync finds the values already on the material and writes neither parameter.
		stand_in::clear_engine_writes();
		sync();
		EXPECT_TRUE(writes_to(material.ptr()).empty());
	}

	// A null object is erased by the engine, so it is written again every call.
	backing = memnew(Material);
	backing->set_meta("mirn_source_shadow_texture", Variant(static_cast<Object *>(nullptr)));
	commands.clear();
	SceneEntry &entry = add_entry();
	commands.append(entry.command);
	// This first call settles has_scene_shadow at false. After it, the image alone is written,
	// since its erased value reads back as nil and so differs from the null object.
	sync();
	for (int call = 0; call < 2; call++) {
		stand_in::clear_engine_writes();
		sync();
		EXPECT_EQ(writes_to(material_of(entry).ptr()), (std::vector<std::string>{ "shader_parameter:scene_shadow_image" }));
	}
	EXPECT_EQ(material_of(entry)->get_shader_parameter("has_scene_shadow"), Variant(false));
}

TEST_F(MaterialsSceneCommandsTest, TheMaterialOverrideIsTheCommandsShaderMaterialOrNone) {
	SceneEntry &entry = add_entry();
	commands.append(entry.command);
	// The copy starts with some other override, so a null result shows that the sync cleared it
	// and did not just leave it alone.
	entry.copy->set_material_override(memnew(ShaderMaterial));
	entry.command[String("material")] = backing; // a Material, not a ShaderMaterial
	sync();
	EXPECT_TRUE(entry.copy->get_material_override().is_null());
}

TEST_F(MaterialsSceneCommandsTest, TheSortingOffsetIsTheOrderLessTheViewDepthInSinglePrecision) {
	SceneEntry &entry = add_entry();
	commands.append(entry.command);
	// Summed y, x, z: 1 + 1e8 rounds to 1e8, and adding -1e8 gives 0 (summed x, z, y it would be 1).
	entry.source->set_transform(Transform3D(Basis(), Vector3(1e8f, 1.0f, -1e8f)));
	// A third row of ones makes the view depth x + y + z plus the origin's z. Here that is 0 +
	// 0.25, and 3 - 0.25 = 2.75; summed in the other order it would be 1.25 and the offset 1.75.
	view.basis.rows[2] = Vector3(1.0f, 1.0f, 1.0f);
	view.origin.z = 0.25f;
	entry.command[String("order")] = int64_t(3);
	sync();
	EXPECT_EQ(entry.copy->get_sorting_offset(), 2.75f);

	// An order of 2^24 + 1 is exact in double and rounds once to single precision.
	entry.command[String("order")] = int64_t(16777217);
	view.origin.z = 0.0f;
	sync();
	// 16777217 lies halfway between two floats, 16777216 and 16777218, and the tie goes to the
	// even one.
	EXPECT_EQ(entry.copy->get_sorting_offset(), 16777216.0f);

	// NaN never equals itself, so it is written every call.
	view.origin.z = std::numeric_limits<float>::quiet_NaN();
	// The first call would write anyway, since NaN replaces 16777216. The second is the one that
	// compares NaN with NaN.
	for (int call = 0; call < 2; call++) {
		stand_in::clear_engine_writes();
		sync();
		const std::vector<std::string> writes = writes_to(entry.copy);
		EXPECT_EQ(std::count(writes.begin(), writes.end(), "sorting_offset"), 1);
	}
}

TEST_F(MaterialsSceneCommandsTest, ListsAndCommandsThatCannotKeepTheirValuesAreLeftToTheScript) {
	struct Case {
		const char *name;
		std::function<void(MaterialsSceneCommandsTest &)> apply;
		int64_t answer;
	};
	const Case cases[] = {
		{ "read-only draws", [](MaterialsSceneCommandsTest &t) { t.draws.make_read_only(); }, 0 },
		{ "draws typed to another type", [](MaterialsSceneCommandsTest &t) { t.draws.set_typed(Variant::INT, StringName(), Variant()); }, 0 },
		{ "draws typed to the summaries' type", [](MaterialsSceneCommandsTest &t) { t.draws.set_typed(Variant::STRING, StringName(), Variant()); }, 1 },
		{ "read-only commands", [](MaterialsSceneCommandsTest &t) { t.commands.make_read_only(); }, 0 },
		{ "commands typed to another class", [](MaterialsSceneCommandsTest &t) { t.commands.set_typed(Variant::OBJECT, "Node", Variant()); }, 0 },
		{ "read-only command", [](MaterialsSceneCommandsTest &t) { t.entries.back().command.make_read_only(); }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		records.clear();
		// New Arrays are needed, not clear(): a read-only or typed Array from the case before
		// would keep that state.
		draws = Array();
		commands = Array();
		add_entry();
		c.apply(*this);
		EXPECT_EQ(prepare(), c.answer);
		// A refusal leaves both lists untouched. With read-only commands, draws stays empty as
		// well, so no summary is left without its command.
		EXPECT_EQ(draws.size(), c.answer);
		EXPECT_EQ(commands.size(), c.answer);
	}

	// A command typed to other keys is read as empty by the sync pass.
	Dictionary typed;
	typed.set_typed(Variant::INT, StringName(), Variant(), Variant::NIL, StringName(), Variant());
	commands = array_of(typed);
	sync();
	// An ordinary Dictionary would have gained "source" and "copy" here from the lookups alone.
	EXPECT_TRUE(typed.is_empty());
}

TEST_F(MaterialsSceneCommandsTest, ACacheThatCannotKeepAValueStillGetsTheParameterWritten) {
	SceneEntry &entry = add_entry();
	entry.source->set_instance_shader_parameter("source_lit", true);
	commands.append(entry.command);
	Array cache = entry.command[String("parameters")];
	// The command holds this same Array, so the sync meets the read-only state too. Slot 0 stays
	// nil, differs from true on both calls, and the parameter is written both times.
	cache.make_read_only();
	for (int call = 0; call < 2; call++) {
		stand_in::clear_engine_writes();
		sync();
		const std::vector<std::string> writes = writes_to(entry.copy);
		EXPECT_EQ(std::count(writes.begin(), writes.end(), "instance_shader_parameter:source_lit"), 1);
		EXPECT_EQ(cache, nil_cache());
	}
	EXPECT_EQ(entry.copy->get_instance_shader_parameter("source_lit"), Variant(true));
}

} // namespace
