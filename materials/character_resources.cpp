/*
 * Computes one frame of mana and stamina regeneration from a character object's properties and its
 * effect values. regenerate_resources reads everything into a Character and an Effects, checks the
 * ranges, derives the two maxima and only then computes and writes. The helpers below it are pure
 * arithmetic on those values. Mana is rounded to single precision at each step, while stamina
 * stays in double.
 */
#include "character_resources.hpp"

#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cmath>
#include <iterator>
#include <optional>

using namespace godot;

namespace ostrel {

namespace {

constexpr double PERCENT = 100.0;
constexpr double MANA_GAIN_DIVISOR = 35.0;
constexpr double MANA_RECHARGE_FACTOR = 0.16;
constexpr double STAMINA_RECHARGE_DIVISOR = 60.0;
constexpr double RUNNING_STAMINA_COST = 2.0;
constexpr double PATHING_STAMINA_DIVISOR = 50.0;
constexpr double RESTING_STAMINA_DIVISOR = 25.0;
constexpr double LARGEST_INPUT = 1e8; // effect values and base maxima
constexpr double LARGEST_MAXIMUM = 1e12;
// Compared with the base maximum before effects are added; a base of 0 or -2 still takes the
// stamina path.
constexpr int64_t NO_STAMINA = -1;

struct Character {
	double mana = 0.0;
	double stamina = 0.0;
	int64_t base_max_mana = 0;
	int64_t base_max_stamina = 0;
	Dictionary effects;
	bool running = false;
	bool pathing = false;
};

struct Effects {
	double percent_mana = 0.0;
	double mana = 0.0;
	double mana_recharge = 0.0;
	double percent_stamina = 0.0;
	double stamina = 0.0;
	double stamina_recharge = 0.0;
};

// Reads the seven properties in table order, stopping at the first that is not of exactly its
// engine type (a missing property reads as nil).
std::optional<Character> read_character(const BindingKeys &p_keys, const Object &p_core) {
	const struct {
		const StringName &name;
		Variant::Type type;
	} properties[] = {
		{ p_keys.mana, Variant::FLOAT },
		{ p_keys.stamina, Variant::FLOAT },
		{ p_keys.base_max_mana, Variant::INT },
		{ p_keys.base_max_stamina, Variant::INT },
		{ p_keys.effect_values, Variant::DICTIONARY },
		{ p_keys.running, Variant::BOOL },
		{ p_keys.pathing, Variant::BOOL },
	};
	// The slots follow the properties table, and the return below hands them on in the order of
	// Character's fields. A change to one order needs the same change in the other two.
	Variant values[std::size(properties)];
	for (size_t i = 0; i < std::size(properties); i++) {
		values[i] = p_core.get(properties[i].name);
		if (values[i].get_type() != properties[i].type) {
			return std::nullopt;
		}
	}
	return Character{ double(values[0]), double(values[1]), int64_t(values[2]), int64_t(values[3]), Dictionary(values[4]), bool(values[5]), bool(values[6]) };
}

// An effect value: 0 when absent; refused unless a finite int or float of magnitude up to 1e8.
bool read_effect(const Dictionary &p_effects, const Variant &p_key, double &r_value) {
	// Only a missing key gives 0. A key that is present with a nil or text value fails the type
	// test and refuses the whole frame.
	const Variant value = p_effects.get(p_key, 0.0);
	if (value.get_type() != Variant::FLOAT && value.get_type() != Variant::INT) {
		return false;
	}
	r_value = double(value);
	return Math::is_finite(r_value) && std::fabs(r_value) <= LARGEST_INPUT;
}

bool read_effects(const BindingKeys &p_keys, const Dictionary &p_effects, Effects &r_effects) {
	return read_effect(p_effects, p_keys.effect_percent_mana, r_effects.percent_mana) &&
			read_effect(p_effects, p_keys.effect_mana, r_effects.mana) &&
			read_effect(p_effects, p_keys.effect_mana_recharge, r_effects.mana_recharge) &&
			read_effect(p_effects, p_keys.effect_percent_stamina, r_effects.percent_stamina) &&
			read_effect(p_effects, p_keys.effect_stamina, r_effects.stamina) &&
			read_effect(p_effects, p_keys.effect_stamina_recharge, r_effects.stamina_recharge);
}

// Both ends are compared directly because the absolute value of the lowest int64_t would overflow.
// Bases within this range also convert to double exactly.
bool is_small_base(int64_t p_base) {
	return p_base >= -int64_t(LARGEST_INPUT) && p_base <= int64_t(LARGEST_INPUT);
}

// The base maximum raised by the percent bonus (rounded up) and the flat bonus (truncated).
double effective_maximum(int64_t p_base, double p_percent, double p_flat) {
	const double base = double(p_base);
	// Base 50 with 25 percent and a flat 10.9 gives 13 + 50 + 10 = 73. Rounding up favours the
	// character for a penalty too: -25 percent takes off 12, not 13. The integer cast relies on
	// read_effect having bounded the flat bonus.
	return std::ceil(base * p_percent / PERCENT) + base + double(int64_t(p_flat));
}

double single(double p_value) {
	return double(float(p_value));
}

double capped(double p_value, double p_cap) {
	return p_value <= p_cap ? p_value : p_cap;
}

double floored_at_zero(double p_value) {
	return p_value > 0.0 ? p_value : 0.0;
}

// The cap comes first and the floor second, so a negative maximum gives 0 rather than a negative
// amount.
double held(double p_value, double p_maximum) {
	return floored_at_zero(capped(p_value, p_maximum));
}

double regenerated_mana(double p_mana, double p_max_mana, double p_recharge_rate, double p_delta) {
	const double gain = single((p_max_mana / MANA_GAIN_DIVISOR) * p_delta);
	// Capped before the recharge is added, so a negative recharge counts from the maximum: at 70
	// of 70, a recharge of -2 leaves 68 even when the gain was 1.
	double mana = held(single(single(p_mana) + gain), p_max_mana);
	// With a maximum of 70, a rate of 25 and a delta of 0.5, the gain is 1 and the recharge 2, so
	// mana 10 becomes 13.
	const double recharge = single((p_recharge_rate * p_delta) * MANA_RECHARGE_FACTOR);
	mana = held(single(single(mana) + recharge), p_max_mana);
	return mana;
}

double regenerated_stamina(const Character &p_character, double p_max_stamina, double p_recharge_rate, double p_delta, bool p_town) {
	const double stamina = p_town ? p_max_stamina : p_character.stamina;
	const double recharge = (p_recharge_rate * p_delta) / STAMINA_RECHARGE_DIVISOR;
	if (p_character.running && p_character.pathing) {
		// Running costs 2 per unit of delta. From 10 with a delta of 0.5 and a rate of 60, 9 is
		// left and the recharge makes it 9.5. Once nothing is left the answer is 0, without the
		// recharge.
		const double left = floored_at_zero(stamina - p_delta * RUNNING_STAMINA_COST);
		return left == 0.0 ? 0.0 : held(recharge + left, p_max_stamina);
	}
	// A character that is pathing without running gets neither growth nor recharge while its
	// stamina is used up.
	if (stamina <= 0.0 && p_character.pathing) {
		return stamina;
	}
	// Resting grows stamina twice as fast as pathing: with a maximum of 100 and a delta of 0.5, it
	// gains 2 instead of 1.
	const double divisor = stamina > 0.0 && p_character.pathing ? PATHING_STAMINA_DIVISOR : RESTING_STAMINA_DIVISOR;
	const double grown = held((p_max_stamina / divisor) * p_delta + stamina, p_max_stamina);
	return held(recharge + grown, p_max_stamina);
}

} // namespace

int32_t regenerate_resources(const BindingKeys &p_keys, Object *p_core, double p_delta, bool p_town) {
	if (p_core == nullptr || !Math::is_finite(p_delta) || p_delta < 0.0) {
		return REGENERATION_REFUSED;
	}
	const std::optional<Character> character = read_character(p_keys, *p_core);
	Effects effects;
	if (!character || !read_effects(p_keys, character->effects, effects)) {
		return REGENERATION_REFUSED;
	}
	if (!Math::is_finite(character->mana) || !Math::is_finite(character->stamina) || !is_small_base(character->base_max_mana) || !is_small_base(character->base_max_stamina)) {
		return REGENERATION_REFUSED;
	}
	const double max_mana = effective_maximum(character->base_max_mana, effects.percent_mana, effects.mana);
	const double max_stamina = effective_maximum(character->base_max_stamina, effects.percent_stamina, effects.stamina);
	// Still needed after the input checks: a base of 1e8 with a percent bonus of 1e8 gives about
	// 1e14. It covers the stamina maximum even for a character without stamina.
	if (std::fabs(max_mana) > LARGEST_MAXIMUM || std::fabs(max_stamina) > LARGEST_MAXIMUM) {
		return REGENERATION_REFUSED;
	}

	const double mana = regenerated_mana(character->mana, max_mana, effects.mana_recharge, p_delta);
	if (character->base_max_stamina == NO_STAMINA) {
		p_core->set(p_keys.mana, mana);
		return REGENERATION_MANA;
	}
	// Computed before mana is written, so both results come from the values read at the start.
	const double stamina = regenerated_stamina(*character, max_stamina, effects.stamina_recharge, p_delta, p_town);
	p_core->set(p_keys.mana, mana);
	p_core->set(p_keys.stamina, stamina);
	return REGENERATION_MANA_AND_STAMINA;
}

} // namespace ostrel
