// Binding the six instance shader parameters of one mesh node against the caller's cache.

#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/material.hpp>
#include <stand_in/engine_calls.hpp>
#include <stand_in/scene.hpp>

#include <algorithm>
#include <functional>
#include <limits>

using namespace godot;
using namespace materials_test;

namespace {

// Each component is a power of two or a short sum of them, so it is exact as a float and
// comparisons need no tolerance. The alpha is not 1, so a test can tell whether it leaked into the
// shader's Vector4.
const Color LOCAL(0.5f, 0.25f, 0.125f, 0.75f);
// Exact both as a float and as a double, so the value read back from the cache equals the one
// passed in.
constexpr double AMBIENT = 0.25;

// The tests share one shape: add_node registers a node, try_bind runs on it, and the recorded
// engine writes and the cache in its entry are checked. bound maps a node's instance id, as an
// int, to its entry. A Dictionary is a shared handle, so entry shows what try_bind stored through
// bound. It follows only the newest node; entries of earlier nodes stay in bound until a test
// clears it.
class MaterialsTryBindTest : public testing::Test {
protected:
	void SetUp() override {
		stand_in::clear_engine_messages();
		stand_in::clear_engine_writes();
	}
	// A test also fails when the engine reported a message during it, so refusals have to be
	// silent as well.
	void TearDown() override { expect_no_engine_messages(); }

	// A two-surface bindable node inside the tree with a nil cache in its entry.
	MeshInstance3D *add_node(int p_surfaces = 2) {
		MeshInstance3D *node = bindable_mesh_node(p_surfaces);
		scene.root()->add_child(node);
		entry = add_entry(bound, node, nil_cache());
		// Building and adding the node is not part of what is tested, so later counts start from
		// zero.
		stand_in::clear_engine_writes();
		return node;
	}

	// With the defaults a bindable node wants lit true, actor false, the local colour with alpha
	// 1, ambient 0.25, encoded target true and debug unlit false.
	bool try_bind(MeshInstance3D *p_node, bool p_actor = false, int64_t p_band = 0, double p_ambient = AMBIENT, bool p_debug_unlit = false) {
		return binding->try_bind(p_node, bound, p_actor, LOCAL, p_band, p_ambient, p_debug_unlit);
	}

public:
	// Declared first, so it is destroyed last, after the binding and the Dictionaries. The members
	// are public because the lambdas in RefusalsChangeNothing reach them through a
	// MaterialsTryBindTest reference, which protected access from a derived test class would not
	// allow.
	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Dictionary bound;
	Dictionary entry;
};

TEST_F(MaterialsTryBindTest, FreshCacheWritesAllSixAndReplacesTheCacheArray) {
	MeshInstance3D *node = add_node(1);
	// Keeps the first array alive, so the test can tell a replaced cache from one edited in place.
	const Array old_cache = cache_of(entry);

	ASSERT_TRUE(try_bind(node, true, 0, AMBIENT, true));
	const Array expected = expected_cache(true, true, LOCAL, AMBIENT, true);
	EXPECT_EQ(cache_of(entry), expected);
	EXPECT_FALSE(same_array(cache_of(entry), old_cache));
	// The new values went into a new array; whoever still holds the old one sees it unchanged.
	EXPECT_EQ(old_cache, nil_cache());
	// The order counts too: the parameters are written in the order of their cache slots.
	EXPECT_EQ(parameter_writes(node), (std::vector<std::string>{ "source_lit", "source_actor", "local_diffuse", "scene_ambient", "encoded_target", "debug_unlit" }));
	for (const char *name : { "source_lit", "source_actor", "local_diffuse", "scene_ambient", "encoded_target", "debug_unlit" }) {
		EXPECT_NE(node->get_instance_shader_parameter(name).get_type(), Variant::NIL) << name;
	}
	// The alpha of the local colour never reaches the shader.
	EXPECT_EQ(node->get_instance_shader_parameter("local_diffuse"), Variant(Vector4(0.5f, 0.25f, 0.125f, 1.0f)));
}

TEST_F(MaterialsTryBindTest, CacheHoldingTheWantedValuesWritesNothing) {
	struct Case {
		const char *name;
		double ambient; // wanted
		double cached_ambient;
	};
	const Case cases[] = {
		{ "the same values", AMBIENT, AMBIENT },
		// The engine's equality of floats: negative zero equals zero.
		{ "negative zero for zero", 0.0, -0.0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MeshInstance3D *node = add_node();
		// Only the ambient may differ from the wanted cache, and only in the sign of zero, so no
		// slot needs writing.
		entry[String("parameters")] = expected_cache(true, false, LOCAL, c.cached_ambient, false);
		const Array cache = cache_of(entry);

		EXPECT_TRUE(try_bind(node, false, 0, c.ambient));
		EXPECT_EQ(stand_in::engine_write_count(), 0u);
		// When no slot differs, the entry keeps the very same array instead of getting an equal
		// copy.
		EXPECT_TRUE(same_array(cache_of(entry), cache));
	}
}

TEST_F(MaterialsTryBindTest, OnlyDifferingSlotsAreWritten) {
	// Indexed by cache slot, so names[c.slot] is the one parameter a case expects to be written.
	const char *const names[] = { "source_lit", "source_actor", "local_diffuse", "scene_ambient", "encoded_target", "debug_unlit" };
	struct Case {
		const char *name;
		int slot;
		Variant cached;
	};
	// Values of another type never equal the wanted value, even when they compare equal as numbers
	// or hold the same components.
	const Case cases[] = {
		{ "int zero for float zero", 3, Variant(int64_t(0)) },
		{ "other float", 3, Variant(0.5) },
		{ "nil", 3, Variant() },
		{ "int one for true", 0, Variant(int64_t(1)) },
		{ "int zero for false", 1, Variant(int64_t(0)) },
		{ "Color for the Vector4", 2, Variant(Color(LOCAL.r, LOCAL.g, LOCAL.b, 1.0f)) },
		{ "Vector4 carrying the local alpha", 2, Variant(Vector4(LOCAL.r, LOCAL.g, LOCAL.b, LOCAL.a)) },
		{ "text for true", 4, Variant(String("true")) },
		{ "true for false", 5, Variant(true) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MeshInstance3D *node = add_node();
		// The ambient is 0.0 here rather than AMBIENT, so that the cached int 0 is numerically
		// equal to it and only its type sets it apart.
		const Array wanted = expected_cache(true, false, LOCAL, 0.0, false);
		// A copy, so that spoiling one slot leaves wanted intact for the comparisons below. With
		// slot 3 set to 0.5, for example, the other five still match and only scene_ambient is
		// written.
		Array cache = wanted.duplicate();
		cache[c.slot] = c.cached;
		entry[String("parameters")] = cache;

		EXPECT_TRUE(try_bind(node, false, 0, 0.0));
		EXPECT_EQ(parameter_writes(node), std::vector<std::string>{ names[c.slot] });
		// An int 0 left where 0.0 is wanted fails here on its type, whatever the comparison of
		// whole arrays makes of the two.
		EXPECT_EQ(cache_of(entry)[c.slot].get_type(), wanted[c.slot].get_type());
		EXPECT_EQ(cache_of(entry), wanted);
		// The array the caller supplied still holds the spoiled value, since the corrected cache
		// is a new array.
		EXPECT_EQ(cache[c.slot], c.cached);
	}
}

// The first call fills the cache and the second repeats the same arguments. NaN is unequal to
// itself, so its slot differs again although nothing changed, while the other slots match and stay
// unwritten. A NaN in red makes the whole Vector4 unequal, so local_diffuse is written as one
// value.
TEST_F(MaterialsTryBindTest, NaNNeverEqualsTheCacheAndIsWrittenEveryCall) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		const char *name;
		double ambient;
		Color local;
		std::vector<std::string> rewritten;
	};
	const Case cases[] = {
		{ "ambient", double(nan), LOCAL, { "scene_ambient" } },
		{ "red of the local colour", AMBIENT, Color(nan, 0.25f, 0.125f, 0.75f), { "local_diffuse" } },
		// The alpha never reaches the shader, so a NaN there compares equal.
		{ "alpha of the local colour", AMBIENT, Color(0.5f, 0.25f, 0.125f, nan), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MeshInstance3D *node = add_node(1);
		// Called directly because the fixture's try_bind has the local colour fixed to LOCAL.
		EXPECT_TRUE(binding->try_bind(node, bound, false, c.local, 0, c.ambient, false));
		stand_in::clear_engine_writes();
		EXPECT_TRUE(binding->try_bind(node, bound, false, c.local, 0, c.ambient, false));
		EXPECT_EQ(parameter_writes(node), c.rewritten);
	}
}

// A node with no surfaces and one whose three surfaces have no material both bind successfully:
// there is nothing to refuse and nothing to write. The cache stays all nil, because it is filled
// only from surfaces that have an active material.
TEST_F(MaterialsTryBindTest, SurfacesWithoutAnActiveMaterialAddNothing) {
	for (int surfaces : { 0, 3 }) {
		SCOPED_TRACE(surfaces);
		MeshInstance3D *node = add_node(surfaces);
		for (int surface = 0; surface < surfaces; surface++) {
			node->get_mesh()->surface_set_material(surface, Ref<Material>());
		}
		stand_in::clear_engine_writes();
		EXPECT_TRUE(try_bind(node));
		EXPECT_EQ(stand_in::engine_write_count(), 0u);
		EXPECT_EQ(cache_of(entry), nil_cache());
	}
}

// A missing default_lit means lit. Once the key is present its value decides by truthiness, so nil
// and int 0 give unlit and int 1 gives lit.
TEST_F(MaterialsTryBindTest, LitFlagComesFromTheSourceMaterial) {
	struct Case {
		const char *name;
		bool present;
		Variant default_lit;
		bool lit;
	};
	const Case cases[] = {
		{ "absent", false, Variant(), true },
		{ "nil", true, Variant(), false },
		{ "false", true, Variant(false), false },
		{ "int zero", true, Variant(int64_t(0)), false },
		{ "int one", true, Variant(int64_t(1)), true },
		{ "empty string", true, Variant(String()), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MeshInstance3D *node = add_node(1);
		Dictionary source;
		// Leaving the key out and storing nil under it are separate cases with opposite results:
		// true for the first, false for the second.
		if (c.present) {
			source[String("default_lit")] = c.default_lit;
		}
		surface_material(node, 0)->set_meta("mirn_source_material", source);
		EXPECT_TRUE(try_bind(node));
		// The cache holds a real bool, even where the metadata held an int.
		EXPECT_EQ(cache_of(entry)[0], Variant(c.lit));
	}
}

// The parameters belong to the node, not to a surface, so surfaces that disagree overwrite each
// other in surface order. Surface 0 writes true, then surface 1 writes false, and false stays in
// the cache. The next call finds false where surface 0 wants true, so it makes both writes again.
TEST_F(MaterialsTryBindTest, AlternatingLitFlagsRewriteSourceLitEveryCall) {
	MeshInstance3D *node = add_node(2);
	Dictionary unlit;
	unlit[String("default_lit")] = false;
	surface_material(node, 1)->set_meta("mirn_source_material", unlit);

	for (int call = 0; call < 2; call++) {
		SCOPED_TRACE(call);
		// Cleared in each round, so the count of two is per call and not a running total.
		stand_in::clear_engine_writes();
		EXPECT_TRUE(try_bind(node));
		const std::vector<std::string> writes = parameter_writes(node);
		EXPECT_EQ(std::count(writes.begin(), writes.end(), "source_lit"), 2);
		EXPECT_EQ(node->get_instance_shader_parameter("source_lit"), Variant(false));
		EXPECT_EQ(cache_of(entry)[0], Variant(false));
	}
}

// Without band metadata a material belongs to band 0; with it, the value must be an int equal to
// the requested band, so 0.0 is refused even for band 0. A material with the encoded capability
// metadata must also have source_encoded_target set to the bool true. Without that metadata the
// parameter is ignored.
TEST_F(MaterialsTryBindTest, BandAndEncodedTargetRules) {
	struct Case {
		const char *name;
		std::function<void(ShaderMaterial &)> prepare;
		int64_t band;
		bool accepted;
	};
	const Case cases[] = {
		{ "no band metadata in band 0", [](ShaderMaterial &) {}, 0, true },
		{ "no band metadata in band 1", [](ShaderMaterial &) {}, 1, false },
		{ "matching band", [](ShaderMaterial &m) { m.set_meta("mirn_render_band", int64_t(3)); }, 3, true },
		{ "other band", [](ShaderMaterial &m) { m.set_meta("mirn_render_band", int64_t(3)); }, 2, false },
		{ "band as a float", [](ShaderMaterial &m) { m.set_meta("mirn_render_band", 0.0); }, 0, false },
		{ "encoded capable with the target set", [](ShaderMaterial &m) {
			 // The value is false on purpose: the presence of this metadata demands the target,
			 // not its value.
			 m.set_meta("mirn_encoded_capable", false);
			 m.set_shader_parameter("source_encoded_target", true);
		 },
				0, true },
		{ "encoded capable (false) without the target", [](ShaderMaterial &m) { m.set_meta("mirn_encoded_capable", false); }, 0, false },
		{ "encoded capable with the target as int 1", [](ShaderMaterial &m) {
			 m.set_meta("mirn_encoded_capable", true);
			 // An int 1 does not stand in for the bool true, so the material is refused.
			 m.set_shader_parameter("source_encoded_target", int64_t(1));
		 },
				0, false },
		{ "target set without the capability", [](ShaderMaterial &m) { m.set_shader_parameter("source_encoded_target", false); }, 0, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MeshInstance3D *node = add_node(1);
		c.prepare(*surface_material(node, 0).ptr());
		// Cleared after prepare, so nothing set on the material counts as a write of try_bind.
		stand_in::clear_engine_writes();
		EXPECT_EQ(try_bind(node, false, c.band), c.accepted);
		// All or nothing: the cache starts as nil, so an accepted node gets all six parameters and
		// a refused one gets none.
		EXPECT_EQ(stand_in::engine_write_count(), c.accepted ? 6u : 0u);
	}
}

// Every refusal leaves the node, its materials and the caller's entry as they were.
TEST_F(MaterialsTryBindTest, RefusalsChangeNothing) {
	struct Case {
		const char *name;
		// Spoils a fresh two-surface node and its entry; answers the node to bind.
		std::function<MeshInstance3D *(MaterialsTryBindTest &, MeshInstance3D *)> spoil;
	};
	// Turns a change to one material into a spoil function. It changes surface 1 and leaves
	// surface 0 bindable, so these cases also show that nothing is written for surface 0 before
	// surface 1 has been checked. p_change is captured by value because the returned lambda
	// outlives this call.
	auto spoil_material = [](std::function<void(ShaderMaterial &)> p_change) {
		return [p_change](MaterialsTryBindTest &, MeshInstance3D *p_node) {
			p_change(*surface_material(p_node, 1).ptr());
			return p_node;
		};
	};
	const Case cases[] = {
		{ "null node", [](MaterialsTryBindTest &, MeshInstance3D *) { return static_cast<MeshInstance3D *>(nullptr); } },
		{ "scripted node", [](MaterialsTryBindTest &, MeshInstance3D *p_node) { attach_script(p_node); return p_node; } },
		{ "no mesh", [](MaterialsTryBindTest &, MeshInstance3D *p_node) { p_node->set_mesh(Ref<Mesh>()); return p_node; } },
		{ "no entry", [](MaterialsTryBindTest &t, MeshInstance3D *p_node) { t.bound.clear(); return p_node; } },
		{ "entry under the id as a String", [](MaterialsTryBindTest &t, MeshInstance3D *p_node) {
			 // The text has the same digits as the id, but a String key is not the int key that
			 // try_bind looks up.
			 const Variant id(int64_t(p_node->get_instance_id()));
			 t.bound.erase(id);
			 t.bound[id.stringify()] = t.entry;
			 return p_node;
		 } },
		{ "entry under the id as a float", [](MaterialsTryBindTest &t, MeshInstance3D *p_node) {
			 t.bound.erase(int64_t(p_node->get_instance_id()));
			 t.bound[double(p_node->get_instance_id())] = t.entry;
			 return p_node;
		 } },
		{ "entry not a Dictionary", [](MaterialsTryBindTest &t, MeshInstance3D *p_node) { t.bound[int64_t(p_node->get_instance_id())] = nil_cache(); return p_node; } },
		{ "no parameters", [](MaterialsTryBindTest &t, MeshInstance3D *p_node) { t.entry.erase(String("parameters")); return p_node; } },
		{ "five parameters", [](MaterialsTryBindTest &t, MeshInstance3D *p_node) { cache_of(t.entry).resize(5); return p_node; } },
		{ "seven parameters", [](MaterialsTryBindTest &t, MeshInstance3D *p_node) { cache_of(t.entry).resize(7); return p_node; } },
		{ "parameters a packed array", [](MaterialsTryBindTest &t, MeshInstance3D *p_node) {
			 // Six elements, so the length is right and only the type can cause the refusal.
			 PackedInt32Array six;
			 six.resize(6);
			 t.entry[String("parameters")] = six;
			 return p_node;
		 } },
		{ "material not a ShaderMaterial", [](MaterialsTryBindTest &, MeshInstance3D *p_node) {
			 // Carries the kind and source metadata, so only its class is wrong. As a surface
			 // override it takes the place of the bindable material on surface 1.
			 const Ref<Material> plain = memnew(Material);
			 plain->set_meta("mirn_base_kind", String("opaque"));
			 plain->set_meta("mirn_source_material", Dictionary());
			 p_node->set_surface_override_material(1, plain);
			 return p_node;
		 } },
		{ "scripted material", spoil_material([](ShaderMaterial &m) { attach_script(&m); }) },
		{ "kind missing", spoil_material([](ShaderMaterial &m) { m.remove_meta("mirn_base_kind"); }) },
		{ "kind empty", spoil_material([](ShaderMaterial &m) { m.set_meta("mirn_base_kind", String()); }) },
		{ "kind a StringName", spoil_material([](ShaderMaterial &m) { m.set_meta("mirn_base_kind", StringName("opaque")); }) },
		{ "kind reflection", spoil_material([](ShaderMaterial &m) { m.set_meta("mirn_base_kind", String("reflection")); }) },
		{ "kind reflection_post", spoil_material([](ShaderMaterial &m) { m.set_meta("mirn_base_kind", String("reflection_post")); }) },
		{ "band mismatch", spoil_material([](ShaderMaterial &m) { m.set_meta("mirn_render_band", int64_t(1)); }) },
		{ "encoded capable without the target", spoil_material([](ShaderMaterial &m) { m.set_meta("mirn_encoded_capable", true); }) },
		{ "no source material", spoil_material([](ShaderMaterial &m) { m.remove_meta("mirn_source_material"); }) },
		{ "source material not a Dictionary", spoil_material([](ShaderMaterial &m) { m.set_meta("mirn_source_material", Array()); }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MeshInstance3D *node = c.spoil(*this, add_node(2));
		// A deep copy: a shallow one would share the entries with bound, and a change inside an
		// entry would go unnoticed.
		const Dictionary bound_before = bound.duplicate(true);
		// Read with a default because one case has erased the key.
		const Variant cache_before = entry.get(String("parameters"), Variant());
		stand_in::clear_engine_writes();

		EXPECT_FALSE(try_bind(node));
		EXPECT_EQ(stand_in::engine_write_count(), 0u);
		EXPECT_EQ(bound, bound_before);
		EXPECT_EQ(entry.get(String("parameters"), Variant()), cache_before);
		// Removes this case's node, so the next one starts with bound holding only its own entry.
		bound.clear();
	}
}

TEST_F(MaterialsTryBindTest, ActiveMaterialDecidesWhatIsChecked) {
	// A surface override replaces a refused mesh material; a material override covers every surface.
	MeshInstance3D *node = add_node(2);
	surface_material(node, 0)->set_meta("mirn_base_kind", String("reflection"));
	EXPECT_FALSE(try_bind(node));
	node->set_surface_override_material(0, bindable_material());
	EXPECT_TRUE(try_bind(node));

	// Surface 0 now has a bindable override and surface 1 a bindable mesh material, so only the
	// material override can cause this refusal. The cache is already current from the successful
	// call, which shows that materials are checked even when nothing would be written.
	const Ref<ShaderMaterial> refused = bindable_material();
	refused->set_meta("mirn_base_kind", String());
	node->set_material_override(refused);
	EXPECT_FALSE(try_bind(node));
}

TEST_F(MaterialsTryBindTest, ManySurfacesAreAllChecked) {
	// At and past the in-place capacity of surface flags (8), and across a 32-flag word: the last
	// surface's flag still counts, and a refusal there still refuses the node.
	for (int surfaces : { 8, 9, 32, 33, 40 }) {
		SCOPED_TRACE(surfaces);
		MeshInstance3D *node = add_node(surfaces);
		Dictionary unlit;
		unlit[String("default_lit")] = false;
		// Only the last surface is unlit, so its flag shows up as the second source_lit write.
		// With 33 surfaces, surface 0 writes true, surfaces 1 to 31 match the cache, and surface
		// 32 writes false.
		surface_material(node, surfaces - 1)->set_meta("mirn_source_material", unlit);
		EXPECT_TRUE(try_bind(node));
		EXPECT_EQ(cache_of(entry)[0], Variant(false));
		const std::vector<std::string> writes = parameter_writes(node);
		EXPECT_EQ(std::count(writes.begin(), writes.end(), "source_lit"), 2);

		// The call asks for band 0, so 9 on the last surface alone has to refuse the whole node.
		surface_material(node, surfaces - 1)->set_meta("mirn_render_band", int64_t(9));
		EXPECT_FALSE(try_bind(node));
	}
}

// A script's const entry is read-only: a new cache stored in it would be lost and every later
// call would write the parameters again, so a call that must write refuses before writing. A
// const entry whose cache already holds the values binds, writing nothing. A typed entry that
// takes the cache Array binds as any other.
TEST_F(MaterialsTryBindTest, AnEntryThatWouldLoseTheCacheIsRefusedBeforeAnyWrite) {
	struct Case {
		const char *name;
		bool cache_is_current;
		std::function<Dictionary(const Array &)> make_entry;
		// The expected answer of try_bind. In the loop, plain bound is still the fixture's
		// Dictionary.
		bool bound;
		size_t writes;
	};
	// The cache is stored before the Dictionary is locked, since a read-only one takes no more
	// changes.
	auto read_only = [](const Array &p_cache) {
		Dictionary entry;
		entry[String("parameters")] = p_cache;
		entry.make_read_only();
		return entry;
	};
	// The types are set while the Dictionary is still empty, as the engine requires. NIL as the
	// value type leaves the values untyped.
	auto typed = [](Variant::Type p_key, Variant::Type p_value) {
		return [p_key, p_value](const Array &p_cache) {
			Dictionary entry;
			entry.set_typed(p_key, StringName(), Variant(), p_value, StringName(), Variant());
			entry.set(String("parameters"), p_cache);
			return entry;
		};
	};
	const Case cases[] = {
		{ "read-only, stale cache", false, read_only, false, 0 },
		{ "read-only, current cache", true, read_only, true, 0 },
		{ "typed String to Array", false, typed(Variant::STRING, Variant::ARRAY), true, 6 },
		{ "typed StringName to any", false, typed(Variant::STRING_NAME, Variant::NIL), true, 6 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MeshInstance3D *node = add_node(1);
		// A current cache needs no write; the nil one makes all six slots differ and so forces the
		// entry to take a new array.
		const Array cache = c.cache_is_current ? expected_cache(true, false, LOCAL, AMBIENT, false) : nil_cache();
		entry = c.make_entry(cache);
		// Replaces the ordinary entry that add_node stored under the same id.
		bound[int64_t(node->get_instance_id())] = entry;
		const Dictionary entry_before = entry.duplicate(true);
		stand_in::clear_engine_writes();

		EXPECT_EQ(try_bind(node), c.bound);
		EXPECT_EQ(stand_in::engine_write_count(), c.writes);
		// Covers both the refusal and the bind that had nothing to write: in either case the entry
		// keeps its original array.
		if (c.writes == 0) {
			EXPECT_EQ(entry, entry_before);
			EXPECT_TRUE(same_array(cache_of(entry), cache));
		} else {
			EXPECT_EQ(cache_of(entry), expected_cache(true, false, LOCAL, AMBIENT, false));
		}
		bound.clear();
	}
}

// One binding fills the cache and another finds it current. What has been written is remembered in
// the caller's entry, not in the binding object, so bindings can be swapped between calls.
TEST_F(MaterialsTryBindTest, TwoBindingsAnswerAlike) {
	MeshInstance3D *node = add_node(1);
	const Ref<ostrel::OstrelMaterialBinding> other = memnew(ostrel::OstrelMaterialBinding);
	EXPECT_TRUE(other->try_bind(node, bound, true, LOCAL, 0, AMBIENT, false));
	stand_in::clear_engine_writes();
	EXPECT_TRUE(try_bind(node, true));
	EXPECT_EQ(stand_in::engine_write_count(), 0u);
}

} // namespace

namespace {

// Every engine call crosses the extension boundary: a cached node, the common case of every
// frame, must stay cheap. Two surfaces with materials of their own, then sharing one. The bounds
// are what the count of godot-cpp's calls gives today (every Variant made and compared is a call).
TEST_F(MaterialsTryBindTest, ACachedNodeCostsFewEngineCalls) {
	MeshInstance3D *node = add_node(2);
	// Fills the cache first, so the metered call takes the path that writes nothing.
	ASSERT_TRUE(try_bind(node));
	stand_in::EngineCallMeter meter;
	ASSERT_TRUE(try_bind(node));
	EXPECT_LE(meter.elapsed().total(), 184u);

	node->get_mesh()->surface_set_material(1, surface_material(node, 0));
	// Lets the node settle with the shared material before the meter restarts. Sharing one
	// material lowers the bound from 184 to 138 calls.
	ASSERT_TRUE(try_bind(node));
	stand_in::clear_engine_writes();
	meter.restart();
	ASSERT_TRUE(try_bind(node));
	EXPECT_LE(meter.elapsed().total(), 138u);
	// Confirms that the metered call really was a cached one.
	EXPECT_EQ(stand_in::engine_write_count(), 0u);
}

} // namespace
