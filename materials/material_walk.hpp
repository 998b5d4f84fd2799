#pragma once

// OstrelMaterialWalk: a resumable walk over a flattened node tree that binds the instance
// parameters of every mesh node with the lighting context the tree passes down. A node that the
// binding refuses stops the walk at its index; the caller binds it itself and calls again.

#include "material_binding.hpp"

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>

#include <cstdint>
#include <vector>

namespace godot {
class Node3D;
}

namespace ostrel {

class OstrelMaterialWalk : public godot::RefCounted {
	GDCLASS(OstrelMaterialWalk, godot::RefCounted)

public:
	// Answers of advance and advance_props other than a refused node's index.
	static constexpr int64_t WALK_DONE = -1;
	static constexpr int64_t WALK_MALFORMED = -2;

	// Loads a plan ("nodes", "ends", "parents", "material_flags"); answers false when it is malformed.
	bool load_plan(const godot::Ref<OstrelMaterialBinding> &p_owner, const godot::Dictionary &p_plan, const godot::Dictionary &p_bound, bool p_actor, const godot::Color &p_local, int64_t p_band, bool p_visible_only, double p_ambient, bool p_debug_unlit);

	int64_t advance(const godot::Dictionary &p_bound, double p_ambient, bool p_debug_unlit);
	int64_t advance_props(const godot::Dictionary &p_bound, double p_ambient, bool p_debug_unlit, bool p_cull_props);
	godot::Array current() const;
	godot::Dictionary contexts() const;
	int64_t pending() const;

protected:
	static void _bind_methods();

private:
	struct MetadataNames;
	enum class Visit {
		BIND,
		SKIP_SUBTREE,
		MALFORMED,
	};
	Visit visit(int64_t p_index, int64_t p_parent, int32_t p_flags, const godot::Object &p_node, const godot::Node3D *p_node3d, const MetadataNames &p_names, bool p_cull_props);

	godot::Ref<OstrelMaterialBinding> owner;
	godot::Array nodes; // the caller's own Array
	godot::PackedInt32Array ends;
	godot::PackedInt32Array parents;
	godot::PackedInt32Array material_flags;
	godot::Dictionary bound; // the caller's own Dictionary
	std::vector<uint8_t> actors;
	std::vector<godot::Color> lights;
	std::vector<int64_t> bands;
	bool actor = false;
	bool visible_only = false;
	bool debug_unlit = false;
	godot::Color local = godot::Color(0, 0, 0, 1);
	int64_t band = 0;
	int64_t cursor = 0;
	int64_t current_index = -1;
	double ambient = 0.25;
};

} // namespace ostrel
