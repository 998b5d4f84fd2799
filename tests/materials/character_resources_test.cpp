// Regenerating a character's mana and stamina through the character object's properties.

#include "material_binding.hpp"

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <stand_in/engine_log.hpp>
#include <stand_in/script_stub.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace godot;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Rounds to single precision and widens again. The mana expectations are compared exactly, so they
// have to lose the same bits at the same steps: 0.1 comes back as about 0.10000000149.
double single(double p_value) {
	return double(float(p_value));
}

class MaterialsCharacterResourcesTest : public testing::Test {
protected:
	// Messages are cleared first so that TearDown judges this test alone. The script declares the
	// properties and is attached before reset(), which assigns all seven of them.
	void SetUp() override {
		stand_in::clear_engine_messages();
		Ref<stand_in::ScriptStub> script = memnew(stand_in::ScriptStub);
		for (const char *name : { "mana", "stamina", "base_max_mana", "base_max_stamina", "effect_values", "running", "pathing" }) {
			script->add_property(name);
		}
		core->set_script(script);
		reset();
	}
	// Applies to the refusal tests as well: a refused call has to report through its return value
	// and leave the engine log empty.
	void TearDown() override { EXPECT_TRUE(stand_in::engine_messages().empty()); }

	// A character with 10 of 100 mana, 20 of 100 stamina, no effects, standing still.
	void reset() {
		// A Dictionary is a reference, so the character's effect_values and this member are the
		// same object. Tests can edit effects after reset() without assigning the property again.
		effects.clear();
		set("mana", 10.0);
		set("stamina", 20.0);
		set("base_max_mana", int64_t(100));
		set("base_max_stamina", int64_t(100));
		set("effect_values", effects);
		set("running", false);
		set("pathing", false);
	}

	void set(const char *p_name, const Variant &p_value) { core->set(p_name, p_value); }
	Variant get(const char *p_name) const { return core->get(p_name); }
	// Returns how many resources were handled: 2 for mana and stamina, 1 for mana alone, 0 for a
	// refusal.
	int32_t regenerate(double p_delta, bool p_town = false) {
		return binding->regenerate_character_resources(core.ptr(), p_delta, p_town);
	}

public:
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Ref<RefCounted> core = memnew(RefCounted);
	Dictionary effects;
};

TEST_F(MaterialsCharacterResourcesTest, EffectBonusesRaiseTheMaxima) {
	// With no time passed a full character is held at its maximum, which shows the maximum.
	struct Case {
		const char *name;
		const char *effect;
		Variant value;
		double max_mana;
		double max_stamina;
	};
	// A half rounds upwards on both sides of the base: 115.5 gives 116 and 84.5 gives 85, where
	// rounding -15.5 away from zero first would give 84. Flat bonuses drop their fraction instead,
	// so -2.9 takes off 2 and not 3. The last maximum, 100000100, is no multiple of 8, the spacing
	// of floats at that size, so stamina has to stay in double precision.
	const Case cases[] = {
		{ "no effects", nullptr, Variant(), 100, 100 },
		{ "15 percent mana", "PERCENTMANA", 15.0, 115, 100 },
		{ "15.5 percent mana rounds up", "PERCENTMANA", 15.5, 116, 100 },
		{ "percent given as an int", "PERCENTMANA", int64_t(20), 120, 100 },
		{ "flat mana truncated", "MANA", 2.9, 102, 100 },
		{ "negative flat mana truncated towards zero", "MANA", -2.9, 98, 100 },
		{ "negative percent", "PERCENTMANA", -15.5, 85, 100 },
		{ "15.5 percent stamina", "PERCENTSTAMINA", 15.5, 100, 116 },
		{ "flat stamina", "STAMINA", 7.99, 100, 107 },
		{ "largest effect value", "STAMINA", 1e8, 100, 100000100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		effects.clear();
		if (c.effect != nullptr) {
			effects[String(c.effect)] = c.value;
		}
		set("mana", 1e9);
		// The town flag lifts stamina to its maximum, and mana is held down from 1e9, so a single
		// call with no time passed exposes both maxima.
		ASSERT_EQ(regenerate(0.0, true), 2);
		EXPECT_EQ(get("mana"), Variant(c.max_mana));
		EXPECT_EQ(get("stamina"), Variant(c.max_stamina));
	}
}

TEST_F(MaterialsCharacterResourcesTest, ManaGrowsWithTheMaximumAndTheRechargeRate) {
	effects["PERCENTMANA"] = 15.0; // max_mana 115
	effects["MANARECHARGE"] = 3.0;
	const double delta = 0.5;
	set("mana", 10.1);
	ASSERT_EQ(regenerate(delta), 2);
	// Growth is the maximum divided by 35 per unit of time: 115 / 35 * 0.5 is about 1.643. The
	// recharge adds 3 * 0.5 * 0.16 = 0.24, taking 10.1 to about 11.983. Each intermediate is
	// narrowed separately, and merging the steps could change the last bit.
	const double gain = single((115.0 / 35.0) * delta);
	const double grown = single(single(10.1) + gain);
	const double recharge = single((3.0 * delta) * 0.16);
	EXPECT_EQ(get("mana"), Variant(single(grown + recharge)));

	// Held within 0 and the maximum after each of the two steps.
	set("mana", 114.9);
	// Growth alone would reach about 118.2, and the recharge would add another 0.48 to the held
	// 115, so both steps meet the upper bound.
	ASSERT_EQ(regenerate(1.0), 2);
	EXPECT_EQ(get("mana"), Variant(115.0));
	effects["MANARECHARGE"] = -1e8;
	ASSERT_EQ(regenerate(1.0), 2);
	EXPECT_EQ(get("mana"), Variant(0.0));
	set("mana", -5.0);
	// An int is accepted as an effect value. With a zero rate and no time passed nothing is added,
	// yet the negative mana is still raised to 0.
	effects["MANARECHARGE"] = 0;
	ASSERT_EQ(regenerate(0.0), 2);
	EXPECT_EQ(get("mana"), Variant(0.0));

	// No time passed: the value is only rounded to single precision.
	set("mana", 0.1);
	ASSERT_EQ(regenerate(0.0), 2);
	EXPECT_EQ(get("mana"), Variant(single(0.1)));
}

TEST_F(MaterialsCharacterResourcesTest, StaminaFollowsTheMovementState) {
	effects["STAMINARECHARGE"] = 6.0;
	const double delta = 0.5;
	// Comes to 0.05. Unlike mana, the stamina expectations below are not narrowed to single
	// precision.
	const double recharge = (6.0 * delta) / 60.0;
	struct Case {
		const char *name;
		bool running;
		bool pathing;
		bool town;
		double stamina;
		double expected;
	};
	// With delta 0.5, running on a path costs 1, walking a path gains 1 and resting gains 2,
	// before the recharge of 0.05. A path walker at or below zero is left as it is, even at -3,
	// whereas a rester at -3 grows to -1, is floored at 0 and then gets the recharge. Town sets
	// stamina to 100 before the movement is applied, so running there ends at 99.05.
	const Case cases[] = {
		{ "running on a path spends stamina", true, true, false, 10.0, recharge + (10.0 - delta * 2.0) },
		{ "running on a path down to nothing gets no recharge", true, true, false, 1.0, 0.0 },
		{ "running on a path past nothing", true, true, false, 0.25, 0.0 },
		{ "pathing with no stamina left", false, true, false, 0.0, 0.0 },
		{ "pathing with less than none", false, true, false, -3.0, -3.0 },
		{ "pathing with stamina left", false, true, false, 5.0, recharge + ((100.0 / 50.0) * delta + 5.0) },
		{ "resting", false, false, false, 5.0, recharge + ((100.0 / 25.0) * delta + 5.0) },
		{ "running off a path rests", true, false, false, 5.0, recharge + ((100.0 / 25.0) * delta + 5.0) },
		{ "resting from less than none", false, false, false, -3.0, recharge + 0.0 }, // the growth floored at 0
		{ "resting near the maximum", false, false, false, 99.0, 100.0 },
		{ "in town", false, false, true, 5.0, 100.0 },
		{ "in town running on a path", true, true, true, 5.0, recharge + (100.0 - delta * 2.0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		set("running", c.running);
		set("pathing", c.pathing);
		set("stamina", c.stamina);
		// The count is 2 even in the rows where stamina keeps its value, so it does not tell
		// whether anything changed.
		ASSERT_EQ(regenerate(delta, c.town), 2);
		EXPECT_EQ(get("stamina"), Variant(c.expected));
	}

	// A missing recharge rate counts as none.
	effects.clear();
	set("running", false);
	set("pathing", false);
	set("stamina", 5.0);
	ASSERT_EQ(regenerate(delta), 2);
	EXPECT_EQ(get("stamina"), Variant((100.0 / 25.0) * delta + 5.0));
}

TEST_F(MaterialsCharacterResourcesTest, ACharacterWithoutStaminaGetsManaOnly) {
	set("base_max_stamina", int64_t(-1));
	set("stamina", 12345.5);
	set("mana", 50.0);
	// The base of -1 is what turns stamina off, not any negative maximum: a base of -100000000 in
	// the last test still counts two resources.
	ASSERT_EQ(regenerate(1.0), 1);
	EXPECT_EQ(get("stamina"), Variant(12345.5));
	EXPECT_EQ(get("mana"), Variant(single(50.0 + single(100.0 / 35.0))));
	// Its stamina property is checked all the same.
	set("stamina", int64_t(12345));
	// The property holds an int where a float is required, and that refuses the whole call, so
	// mana is not regenerated either.
	EXPECT_EQ(regenerate(1.0), 0);
}

TEST_F(MaterialsCharacterResourcesTest, RefusalsWriteNothing) {
	struct Case {
		const char *name;
		const char *property; // set to value, or an effect when effect is set
		const char *effect;
		Variant value;
		double delta;
		int64_t base_max_mana = 100;
	};
	// Most rows break one input's type or range. The last keeps each input within its own limit of
	// 1e8 and fails on the product: 1e8 percent of a base of 1e8 is 1e14, above the limit of 1e12
	// for a maximum.
	const Case cases[] = {
		{ "negative delta", nullptr, nullptr, Variant(), -0.001 },
		{ "infinite delta", nullptr, nullptr, Variant(), INF },
		{ "delta not a number", nullptr, nullptr, Variant(), NOT_A_NUMBER },
		{ "mana as an int", "mana", nullptr, int64_t(50), 0.5 },
		{ "stamina missing", "stamina", nullptr, Variant(), 0.5 },
		{ "base maximum mana as a float", "base_max_mana", nullptr, 100.0, 0.5 },
		{ "base maximum stamina as a bool", "base_max_stamina", nullptr, true, 0.5 },
		{ "effects as an Array", "effect_values", nullptr, Array(), 0.5 },
		{ "running as an int", "running", nullptr, int64_t(1), 0.5 },
		{ "pathing missing", "pathing", nullptr, Variant(), 0.5 },
		{ "an effect as a String", nullptr, "MANA", String("5"), 0.5 },
		{ "an effect as a bool", nullptr, "STAMINARECHARGE", true, 0.5 },
		{ "an effect above 1e8", nullptr, "PERCENTMANA", 1.5e8, 0.5 },
		{ "an effect below -1e8", nullptr, "STAMINA", int64_t(-100000001), 0.5 },
		{ "an infinite effect", nullptr, "MANARECHARGE", INF, 0.5 },
		{ "an effect not a number", nullptr, "PERCENTSTAMINA", NOT_A_NUMBER, 0.5 },
		{ "infinite mana", "mana", nullptr, INF, 0.5 },
		{ "stamina not a number", "stamina", nullptr, NOT_A_NUMBER, 0.5 },
		{ "base maximum mana above 1e8", "base_max_mana", nullptr, int64_t(100000001), 0.5 },
		{ "base maximum stamina below -1e8", "base_max_stamina", nullptr, std::numeric_limits<int64_t>::min(), 0.5 },
		{ "a maximum above 1e12", nullptr, "PERCENTMANA", 1e8, 0.5, 100000000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		reset();
		set("base_max_mana", c.base_max_mana);
		// Applied after the base maximum, since some rows replace base_max_mana itself and would
		// otherwise be overwritten.
		if (c.property != nullptr) {
			set(c.property, c.value);
		}
		if (c.effect != nullptr) {
			effects[String(c.effect)] = c.value;
		}
		// Read back after the row's values are in place, because some rows spoil mana or stamina
		// themselves.
		const Variant mana = get("mana");
		const Variant stamina = get("stamina");
		EXPECT_EQ(regenerate(c.delta), 0);
		// hash_compare treats two NaN values as equal, which plain comparison does not, and the
		// row with NaN stamina needs that.
		EXPECT_TRUE(get("mana").hash_compare(mana));
		EXPECT_TRUE(get("stamina").hash_compare(stamina));
	}
	EXPECT_EQ(binding->regenerate_character_resources(nullptr, 0.5, false), 0);

	// The limits themselves are accepted: a base of 1e8 raised to 9.99e11 + 1e8.
	reset();
	set("base_max_mana", int64_t(100000000));
	set("base_max_stamina", int64_t(-100000000));
	effects["PERCENTMANA"] = 9.99e5;
	EXPECT_EQ(regenerate(0.5), 2);
}

} // namespace
