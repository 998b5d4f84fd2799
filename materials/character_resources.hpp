#pragma once

// The character's mana and stamina regeneration for one frame, read from and written back into
// the character object's properties.

#include "binding_keys.hpp"

#include <cstdint>

namespace godot {
class Object;
}

namespace ostrel {

// What regenerate_resources answers.
enum RegenerationResult : int32_t {
	REGENERATION_REFUSED = 0, // nothing written
	REGENERATION_MANA = 1, // the character has no stamina
	REGENERATION_MANA_AND_STAMINA = 2,
};

// Regenerates the character's mana (and stamina, unless its base maximum stamina is -1) for
// p_delta of elapsed time; p_town makes stamina start from its maximum. Every property is checked
// before the first write.
int32_t regenerate_resources(const BindingKeys &p_keys, godot::Object *p_core, double p_delta, bool p_town);

} // namespace ostrel
