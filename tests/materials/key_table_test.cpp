// The binding's key table: 81 keys in table order, names interned and Dictionary keys held as
// String values.

#include "material_binding.hpp"

#include <godot_cpp/core/memory.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace godot;

namespace {

// NAME keys are stored as StringName, TEXT keys as a Variant holding a String.
enum class Kind {
	NAME,
	TEXT,
};

struct ExpectedKey {
	Kind kind;
	const char *text;
};

// The key table as the game's scenes, scripts and shaders know it.
const std::vector<ExpectedKey> &expected_keys() {
	// Built on the first call and kept, so the returned reference stays valid for the whole run.
	static const std::vector<ExpectedKey> keys = [] {
		std::vector<ExpectedKey> all;
		auto add = [&](Kind p_kind, std::initializer_list<const char *> p_texts) {
			for (const char *text : p_texts) {
				all.push_back({ p_kind, text });
			}
		};
		// The order of these calls is part of what is tested, since the comparison goes index by
		// index. A new key belongs at its place in the table, and the totals of 81 keys and 25
		// names must follow.
		add(Kind::NAME, { "mana", "stamina", "base_max_mana", "base_max_stamina", "effect_values", "running", "pathing" });
		add(Kind::TEXT, { "PERCENTMANA", "MANA", "MANARECHARGE", "PERCENTSTAMINA", "STAMINA", "STAMINARECHARGE" });
		add(Kind::TEXT, { "last", "views", "view", "bounds" });
		add(Kind::NAME, { "mirn_base_kind", "mirn_render_band", "mirn_source_material", "mirn_encoded_capable", "source_encoded_target" });
		add(Kind::TEXT, { "parameters", "default_lit" });
		// These six are also the instance parameter slots, in the same order as the second test
		// expects them.
		add(Kind::NAME, { "source_lit", "source_actor", "local_diffuse", "scene_ambient", "encoded_target", "debug_unlit" });
		add(Kind::TEXT, { "source", "copy" });
		add(Kind::TEXT, { "material", "backing", "layer", "order" });
		add(Kind::NAME, { "mirn_source_shadow_texture", "scene_shadow_image", "has_scene_shadow", "last_frame" });
		add(Kind::NAME, { "mirn_auxiliary_render" });
		add(Kind::TEXT, { "layers" });
		add(Kind::TEXT, { "prepared_draws", "summary", "mesh", "depth", "blend", "priority" });
		add(Kind::NAME, { "ostrel_recipe_base" });
		add(Kind::TEXT, { "MIN_STARTING_OPACITY", "MAX_STARTING_OPACITY", "MIN_ANIMATION_LIFETIME", "MAX_ANIMATION_LIFETIME",
								"MIN_STARTING_FRAME", "MAX_STARTING_FRAME", "MIN_ROTATION_SPEED", "MAX_ROTATION_SPEED",
								"MIN_STARTING_ZORIENTATION", "MAX_STARTING_ZORIENTATION", "MIN_LIFETIME", "MAX_LIFETIME",
								"MIN_STARTING_SCALE", "MAX_STARTING_SCALE", "MIN_STARTING_OFFSET", "MAX_STARTING_OFFSET",
								"MIN_STARTING_VELOCITY", "MAX_STARTING_VELOCITY", "GRAVITY" });
		add(Kind::TEXT, { "position", "velocity", "scale", "life", "maximum", "rotation", "spin", "frame", "cycles", "opacity", "loops", "moving" });
		add(Kind::NAME, { "blood_effect" });
		return all;
	}();
	return keys;
}

struct SeenKey {
	Kind kind;
	std::string text;
	bool matches_text;
};

std::vector<SeenKey> visit_keys(const ostrel::BindingKeys &p_keys) {
	std::vector<SeenKey> seen;
	// Overload resolution reports how a key is stored: a StringName matches the first operator
	// exactly, and a Variant can only take the second.
	struct Visitor {
		std::vector<SeenKey> &seen;
		void operator()(const char *p_text, const StringName &p_key) const {
			seen.push_back({ Kind::NAME, p_text, p_key == StringName(p_text) });
		}
		void operator()(const char *p_text, const Variant &p_key) const {
			// The type is checked as well as the value, so that a StringName held in a Variant
			// does not pass for a String.
			seen.push_back({ Kind::TEXT, p_text, p_key.get_type() == Variant::STRING && p_key == Variant(String(p_text)) });
		}
	};
	// The visitor holds a reference, so even a copy of it would fill the same vector.
	p_keys.for_each(Visitor{ seen });
	return seen;
}

TEST(MaterialsKeyTableTest, HoldsTheEightyOneKeysInTableOrder) {
	const Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	const std::vector<SeenKey> seen = visit_keys(binding->keys);
	const std::vector<ExpectedKey> &expected = expected_keys();
	ASSERT_EQ(expected.size(), 81u);
	// Must stop the test on a mismatch, because the loop uses one index for both lists.
	ASSERT_EQ(seen.size(), expected.size());
	int names = 0;
	for (size_t i = 0; i < seen.size(); i++) {
		EXPECT_EQ(seen[i].text, expected[i].text) << "key " << i;
		EXPECT_EQ(seen[i].kind, expected[i].kind) << expected[i].text;
		EXPECT_TRUE(seen[i].matches_text) << expected[i].text;
		names += seen[i].kind == Kind::NAME ? 1 : 0;
	}
	EXPECT_EQ(names, 25);
}

TEST(MaterialsKeyTableTest, InstanceParameterSlotsFollowTheTable) {
	const Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	const char *slots[] = { "source_lit", "source_actor", "local_diffuse", "scene_ambient", "encoded_target", "debug_unlit" };
	for (int slot = 0; slot < ostrel::INSTANCE_PARAMETER_COUNT; slot++) {
		// Each slot is a pointer to a member of the key table. The subscript binds before the
		// member access, so this compares the key itself and not its position. The loop bound
		// comes from the binding, so the list above must cover every slot.
		EXPECT_EQ(binding->keys.*ostrel::INSTANCE_PARAMETERS[slot], StringName(slots[slot]));
	}
}

} // namespace
