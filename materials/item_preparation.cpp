/*
 * Walks a list of item entries from a start index, records for each whether its box is on screen
 * and updates the lighting metadata of its model. The walk stops at the first entry that needs the
 * script and answers its index, so the work can be taken up from there. The planes are read once
 * before the walk and shared by all box tests. The on-screen flag links the passes: what one pass
 * writes, a later one reads as the previous state, which decides about shadows and colour.
 * ground_occupancy_token stands apart and looks up a single text in a raw definition.
 */
#include "item_preparation.hpp"

#include "binding_keys.hpp"
#include "metadata.hpp"
#include "script_containers.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector3.hpp>

using namespace godot;

namespace ostrel {

namespace {

// The entry keys, definition keys and names of one pass, built once per call.
struct ItemKeys {
	const Variant model = String("model");
	const Variant item = String("item");
	const Variant source_onscreen = String("source_onscreen");
	const Variant position = String("position");
	const Variant basis = String("basis");
	const Variant bounds = String("bounds");
	const Variant category = String("category");
	const Variant raw = String("raw");
	const Variant children = String("children");
	const Variant key = String("key");
	const Variant light_key = String("LIGHT");
	const Variant interactive = String("interactive");
	const Variant open = String("open");
	const Variant shadow = String("shadow");
	const Variant light = String("light");
	const Variant cached_definition = StringName("ostrel_projection_definition");
	const String container = String("CONTAINER");
	const String event = String("EVENT");

	const StringName description = StringName("description"); // the item object's property
	const StringName actor_lighting = StringName("mirn_actor_lighting");
	const StringName local_diffuse = StringName("mirn_local_diffuse");
	// Refers to the caller's keys, so an ItemKeys must not outlive the BindingKeys it was built
	// from.
	const StringName &render_band;

	// The default for a missing children entry: such a definition names no light and is not
	// malformed.
	const Variant no_children = Array();

	explicit ItemKeys(const BindingKeys &p_keys) :
			render_band(p_keys.mirn_render_band) {}
};

struct ItemPassContext {
	const ItemPass &pass;
	const ItemKeys keys;
	PlaneList planes;
};

// Only LEFT_TO_SCRIPT stops prepare_items; a skipped entry is passed over with nothing written.
enum class ItemOutcome {
	HANDLED,
	SKIPPED, // no model, or the model is gone
	LEFT_TO_SCRIPT,
};

// Whether a parsed definition's children name a light; false also when they are malformed, with
// r_malformed set.
bool names_a_light(const ItemKeys &p_keys, const Dictionary &p_raw, bool &r_malformed) {
	const Variant children = p_raw.get(p_keys.children, p_keys.no_children);
	if (children.get_type() != Variant::ARRAY) {
		r_malformed = true;
		return false;
	}
	const Array list = children;
	const int64_t count = list.size();
	// The first light ends the search, so a malformed child counts only when it comes before any
	// light.
	for (int64_t i = 0; i < count; i++) {
		Dictionary child;
		if (!as_text_keyed(list[i], child)) {
			r_malformed = true;
			return false;
		}
		const Variant key = child.get(p_keys.key, Variant());
		if (key.get_type() != Variant::STRING && key.get_type() != Variant::STRING_NAME) {
			r_malformed = true;
			return false;
		}
		// Engine equality: a StringName LIGHT is not the String "LIGHT".
		if (key == p_keys.light_key) {
			return true;
		}
	}
	return false;
}

// The cached-definition path: the definition stands in for the item object, and the entry's flags
// count by their truth. False when the item is left to the script.
bool passes_cached_definition(const ItemPassContext &p_context, const Dictionary &p_entry, const Dictionary &p_definition, bool p_previous) {
	const ItemKeys &keys = p_context.keys;
	// Shadows matter only for an item that was on screen before. One that casts a shadow, or whose
	// definition does not say, goes to the script.
	if (p_context.pass.shadows && p_previous) {
		if (!p_definition.has(keys.shadow)) {
			return false;
		}
		if (p_definition.get(keys.shadow, Variant()).booleanize()) {
			return false;
		}
	}
	if (!p_definition.has(keys.category) || !p_definition.has(keys.light)) {
		return false;
	}
	const String category = p_definition.get(keys.category, Variant()).stringify();
	// A container that is not interactive and an event that is open pass even with a light. A
	// missing flag reads as false, which exempts a container but not an event.
	const bool exempt = (category == keys.container && !p_entry.get(keys.interactive, false).booleanize()) || (category == keys.event && p_entry.get(keys.open, false).booleanize());
	const Variant light = p_definition.get(keys.light, Variant());
	const bool has_light = light.get_type() == Variant::DICTIONARY && !Dictionary(light).is_empty();
	return exempt || !has_light;
}

// Whether the entry's flag p_flag is a bool; r_value receives it.
bool read_flag(const Dictionary &p_entry, const Variant &p_flag, bool &r_value) {
	// Stricter than the cached path: a missing flag or the number 1 fails here, although r_value
	// is set either way.
	const Variant value = p_entry.get(p_flag, Variant());
	r_value = value.booleanize();
	return value.get_type() == Variant::BOOL;
}

// The description path: the item object must carry the items' script, and its description decides.
// False when the item is left to the script.
bool passes_item_description(const ItemPassContext &p_context, const Dictionary &p_entry, const Variant &p_item, bool p_previous) {
	const ItemKeys &keys = p_context.keys;
	if (p_item.get_type() == Variant::NIL) {
		return true;
	}
	const Object *item = live_object(p_item);
	// The script must be the very one the pass names; an object whose script extends it is left to
	// the script.
	if (item == nullptr || item->get_script() != p_context.pass.item_script) {
		return false;
	}
	// No shadow entry is read on this path, so with shadows on, an item that was on screen before
	// goes to the script whether it casts one or not.
	if (p_context.pass.shadows && p_previous) {
		return false;
	}
	Dictionary described;
	if (!as_text_keyed(item->get(keys.description), described)) {
		return false;
	}
	Dictionary raw;
	const Variant category = described.get(keys.category, Variant());
	if (!as_text_keyed(described.get(keys.raw, Variant()), raw) || category.get_type() != Variant::STRING) {
		return false;
	}
	const String category_text = category;
	// Only the flag that belongs to the category is checked: a CONTAINER whose open entry is no
	// bool still passes.
	bool exempt = false;
	if (category_text == keys.container) {
		bool interactive = false;
		if (!read_flag(p_entry, keys.interactive, interactive)) {
			return false;
		}
		exempt = !interactive;
	} else if (category_text == keys.event) {
		bool open = false;
		if (!read_flag(p_entry, keys.open, open)) {
			return false;
		}
		exempt = open;
	}
	if (exempt) {
		return true;
	}
	bool malformed = false;
	const bool lit = names_a_light(keys, raw, malformed);
	return !malformed && !lit;
}

// The item box: the entry's bounds carried by its basis and position, grown by 2 on every side.
AABB item_box(const Basis &p_basis, const Vector3 &p_position, const AABB &p_bounds) {
	const AABB box = world_culling_box(Transform3D(p_basis, p_position), p_bounds);
	// An extent from 0 to 1 becomes -2 to 3: the position moves by 2, and the size grows by 4 to
	// cover both sides.
	return AABB(box.position - Vector3(2, 2, 2), box.size + Vector3(4, 4, 4));
}

// Every check comes before the first write, because an entry left to the script must reach it
// unchanged.
ItemOutcome prepare_item(const ItemPassContext &p_context, const Variant &p_element) {
	const ItemPass &pass = p_context.pass;
	const ItemKeys &keys = p_context.keys;
	Dictionary entry;
	if (!as_text_keyed(p_element, entry)) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}
	// A missing item key differs from a nil item: the first is left to the script, while the
	// second can still pass.
	if (!entry.has(keys.model) || !entry.has(keys.item)) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}
	const Variant model_value = entry.get(keys.model, Variant());
	if (model_value.get_type() == Variant::NIL) {
		return ItemOutcome::SKIPPED;
	}
	if (model_value.get_type() != Variant::OBJECT) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}
	Object *model_object = live_object(model_value);
	if (model_object == nullptr) {
		return ItemOutcome::SKIPPED;
	}
	Node3D *model = Object::cast_to<Node3D>(model_object);
	// The three metadata entries have to exist already, so the writes below replace values and
	// never add them.
	if (model == nullptr || !has_no_script(*model) || !model->has_meta(keys.actor_lighting) || !model->has_meta(keys.render_band) || !model->has_meta(keys.local_diffuse)) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}
	const Variant previous_value = entry.get(keys.source_onscreen, false);
	if (previous_value.get_type() != Variant::BOOL) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}
	const bool previous = previous_value;

	// A cached definition that is absent, empty or no Dictionary falls through to the item's
	// description, as does every entry when the pass is not owned.
	const Variant definition = pass.owned ? entry.get(keys.cached_definition, Variant()) : Variant();
	if (definition.get_type() == Variant::DICTIONARY && !Dictionary(definition).is_empty()) {
		Dictionary cached;
		if (!as_text_keyed(definition, cached) || !passes_cached_definition(p_context, entry, cached, previous)) {
			return ItemOutcome::LEFT_TO_SCRIPT;
		}
	} else if (!passes_item_description(p_context, entry, entry.get(keys.item, Variant()), previous)) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}

	const Variant position_value = entry.get(keys.position, Variant());
	const Variant basis_value = entry.get(keys.basis, Variant());
	const Variant bounds_value = entry.get(keys.bounds, Variant());
	if (position_value.get_type() != Variant::VECTOR3 || basis_value.get_type() != Variant::BASIS || bounds_value.get_type() != Variant::AABB) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}
	const Vector3 position = position_value;
	const AABB box = item_box(basis_value, position, bounds_value);
	// The far corner is tested on its own because two finite floats can add up to infinity.
	if (!box.position.is_finite() || !(box.position + box.size).is_finite() || !position.is_finite()) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}
	const PlaneList::Verdict verdict = p_context.planes.test(box);
	if (verdict == PlaneList::Verdict::UNREADABLE) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}
	const bool onscreen = verdict == PlaneList::Verdict::INSIDE;
	if (!takes_text_entries(entry)) {
		return ItemOutcome::LEFT_TO_SCRIPT;
	}

	// previous was copied out above, so overwriting the flag here does not affect the choice of
	// colour below.
	entry[keys.source_onscreen] = onscreen;
	model->set_meta(keys.actor_lighting, true);
	model->set_meta(keys.render_band, ITEM_RENDER_BAND);
	// The colour follows the previous pass's answer: a newly visible item is lit a pass later.
	if (previous) {
		// An item that has just left the view is still coloured once more, since previous is true
		// although onscreen is now false.
		model->set_meta(keys.local_diffuse, pass.torch.colour_at(position));
	}
	return ItemOutcome::HANDLED;
}

} // namespace

int64_t prepare_items(const BindingKeys &p_keys, const ItemPass &p_pass) {
	const int64_t count = p_pass.entries.size();
	if (p_pass.start < 0 || p_pass.start > count) {
		// A start outside the list answers count, as if all were done, whereas an unusable torch
		// below answers start, which leaves every remaining entry to the script.
		return count;
	}
	if (!p_pass.torch.has_usable_radius() || !p_pass.torch.focus.is_finite()) {
		return p_pass.start;
	}
	// Reading the whole list now answers as reading each element when a box reaches it does.
	ItemPassContext context{ p_pass, ItemKeys(p_keys), PlaneList() };
	context.planes.read(p_pass.planes);

	for (int64_t i = p_pass.start; i < count; i++) {
		// With start 3 and entry 5 left to the script, entries 3 and 4 are already dealt with and
		// the answer is 5.
		if (prepare_item(context, p_pass.entries[i]) == ItemOutcome::LEFT_TO_SCRIPT) {
			return i;
		}
	}
	return count;
}

// Answers nil for malformed data, an empty String when no child has the key or its values are
// empty, and otherwise the first value. Callers can tell the first two apart by type.
Variant ground_occupancy_token(const Dictionary &p_raw) {
	if (!takes_text_keys(p_raw)) {
		return Variant();
	}
	const Variant children = p_raw.get(String("children"), Array());
	if (children.get_type() != Variant::ARRAY) {
		return Variant();
	}
	const Variant key_key = String("key");
	const String token_key = String("COLLISION_MASK_RADIUS");
	const Array list = children;
	const int64_t count = list.size();
	for (int64_t i = 0; i < count; i++) {
		Dictionary entry;
		if (!as_text_keyed(list[i], entry)) {
			return Variant();
		}
		const Variant key = entry.get(key_key, Variant());
		// Stricter than names_a_light, which accepts a StringName key as well. Children after the
		// first match are not checked, and a duplicate of the key is not reached.
		if (key.get_type() != Variant::STRING) {
			return Variant();
		}
		if (String(key) != token_key) {
			continue;
		}
		const Variant values = entry.get(String("values"), Variant());
		if (values.get_type() != Variant::ARRAY) {
			return Variant();
		}
		const Array list_of_values = values;
		if (list_of_values.is_empty()) {
			return String();
		}
		const Variant first = list_of_values[0];
		// The value is not converted: a list starting with the number 5 answers nil, not "5".
		return first.get_type() == Variant::STRING ? first : Variant();
	}
	return String();
}

} // namespace ostrel
