#include "instance_parameter_binding.hpp"

#include "instance_parameter_cache.hpp"
#include "metadata.hpp"
#include "script_containers.hpp"

#include <godot_cpp/classes/material.hpp>
#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/vector4.hpp>

#include <vector>

using namespace godot;

namespace ostrel {

namespace {

// The lit flag of each surface that has an active material, in surface order. Meshes with up to
// eight surfaces keep their flags in place; larger ones in a bit set sized once for all surfaces.
class SurfaceLitFlags {
public:
	explicit SurfaceLitFlags(int32_t p_surface_count) {
		if (p_surface_count > INLINE_CAPACITY) {
			words.resize((static_cast<size_t>(p_surface_count) + 31) / 32, 0);
		}
	}

	void append(bool p_lit) {
		if (words.empty()) {
			inline_flags[count] = p_lit;
		} else if (p_lit) {
			words[count / 32] |= uint32_t(1) << (count % 32);
		}
		count++;
	}

	int32_t size() const { return count; }
	bool operator[](int32_t p_index) const {
		return words.empty() ? inline_flags[p_index] : ((words[p_index / 32] >> (p_index % 32)) & 1) != 0;
	}

private:
	static constexpr int32_t INLINE_CAPACITY = 8;
	bool inline_flags[INLINE_CAPACITY] = {};
	std::vector<uint32_t> words;
	int32_t count = 0;
};

// The material's kind is named, and is not one the fast path leaves to the caller. A missing
// kind reads as a value that is not a String (no text to build for the default): refused either
// way, as the empty text would be. Texts are compared only when their lengths match.
bool has_bindable_kind(const BindingKeys &p_keys, const Material &p_material) {
	const Variant kind = p_material.get_meta(p_keys.mirn_base_kind, false);
	if (kind.get_type() != Variant::STRING) {
		return false;
	}
	const String text = kind;
	const int64_t length = text.length();
	constexpr int64_t REFLECTION_LENGTH = 10; // "reflection"
	constexpr int64_t REFLECTION_POST_LENGTH = 15; // "reflection_post"
	if (length == REFLECTION_LENGTH) {
		return text != "reflection";
	}
	if (length == REFLECTION_POST_LENGTH) {
		return text != "reflection_post";
	}
	return length != 0;
}

bool is_in_band(const BindingKeys &p_keys, const Material &p_material, int64_t p_band) {
	const Variant band = p_material.get_meta(p_keys.mirn_render_band, int64_t(0));
	return band.get_type() == Variant::INT && int64_t(band) == p_band;
}

// Answers whether the surface material can be bound, and if so its lit flag.
bool read_surface_material(const BindingKeys &p_keys, Material *p_material, int64_t p_band, bool &r_lit) {
	// A class test costs fewer engine calls than a cast; the cast is made only where a shader
	// parameter must be read.
	if (!p_material->is_class("ShaderMaterial") || !has_no_script(*p_material)) {
		return false;
	}
	if (!has_bindable_kind(p_keys, *p_material) || !is_in_band(p_keys, *p_material, p_band)) {
		return false;
	}
	// Engine value equality: only the bool true passes, not 1 or a non-empty text.
	if (p_material->has_meta(p_keys.mirn_encoded_capable) && Object::cast_to<ShaderMaterial>(p_material)->get_shader_parameter(p_keys.source_encoded_target) != Variant(true)) {
		return false;
	}
	// One read: a missing entry gives the default, which is no Dictionary either.
	const Variant source = p_material->get_meta(p_keys.mirn_source_material, false);
	if (source.get_type() != Variant::DICTIONARY) {
		return false;
	}
	r_lit = Dictionary(source).get(p_keys.default_lit, true).booleanize();
	return true;
}

// Whether the entry keeps the new cache Array that a write stores in it. A read-only entry (a
// script's const) loses it, and a typed one takes no key or value of another type: either way
// the next call would find the old cache and write the parameters again, every frame.
bool entry_keeps_cache(const BindingKeys &p_keys, const Dictionary &p_entry, const Array &p_cache) {
	return dictionary_takes(p_entry, p_keys.parameters, p_cache);
}

// The lit flag of every surface with an active material; false when a material refuses.
// A material that several surfaces share in a row is read once. (The active material of a
// surface is held by the node or its mesh throughout the call, so a material seen earlier in the
// call cannot be freed and its address reused meanwhile.)
bool collect_lit_flags(const BindingKeys &p_keys, const MeshInstance3D &p_node, int32_t p_surface_count, int64_t p_band, SurfaceLitFlags &r_flags) {
	const Material *previous = nullptr;
	bool lit = false;
	for (int32_t surface = 0; surface < p_surface_count; surface++) {
		const Ref<Material> material = p_node.get_active_material(surface);
		if (material.is_null()) {
			continue;
		}
		if (material.ptr() != previous) {
			if (!read_surface_material(p_keys, material.ptr(), p_band, lit)) {
				return false;
			}
			previous = material.ptr();
		}
		r_flags.append(lit);
	}
	return true;
}

bool cache_holds(const Array &p_cache, const Variant (&p_wanted)[INSTANCE_PARAMETER_COUNT]) {
	for (int slot = 0; slot < INSTANCE_PARAMETER_COUNT; slot++) {
		if (cached_value_differs(p_cache[slot], p_wanted[slot])) {
			return false;
		}
	}
	return true;
}

// Writes the parameters whose cached value differs and stores a new cache Array in the entry;
// the previous Array is left as it was.
void write_parameters(const BindingKeys &p_keys, MeshInstance3D &p_node, Dictionary &p_entry, Array &p_cache, const Variant (&p_wanted)[INSTANCE_PARAMETER_COUNT]) {
	Array written;
	written.resize(INSTANCE_PARAMETER_COUNT);
	for (int slot = 0; slot < INSTANCE_PARAMETER_COUNT; slot++) {
		written[slot] = p_wanted[slot];
		write_instance_parameter(p_keys, p_node, slot, p_cache[slot], p_wanted[slot]);
	}
	p_entry[p_keys.parameters] = written;
	p_cache = written;
}

} // namespace

bool bind_instance_parameters(const BindingKeys &p_keys, MeshInstance3D *p_node, const Dictionary &p_bound, const InstanceContext &p_context) {
	if (p_node == nullptr || !has_no_script(*p_node)) {
		return false;
	}
	const Ref<Mesh> mesh = p_node->get_mesh();
	if (mesh.is_null()) {
		return false;
	}
	// The node's entry and its six-slot cache, each made straight from the value that holds it.
	const Variant entry_value = p_bound.get(Variant(static_cast<int64_t>(p_node->get_instance_id())), Variant());
	if (entry_value.get_type() != Variant::DICTIONARY) {
		return false;
	}
	Dictionary entry = entry_value;
	const Variant cache_value = entry.get(p_keys.parameters, Variant());
	if (cache_value.get_type() != Variant::ARRAY) {
		return false;
	}
	Array cache = cache_value;
	if (cache.size() != INSTANCE_PARAMETER_COUNT) {
		return false;
	}
	const int32_t surface_count = mesh->get_surface_count();
	SurfaceLitFlags lit_flags(surface_count);
	if (!collect_lit_flags(p_keys, *p_node, surface_count, p_context.band, lit_flags)) {
		return false;
	}

	// Instance parameters belong to the node: each surface whose flag differs from the cache
	// writes again, and the node ends with the last surface's flag.
	const Color &local = p_context.local;
	Variant wanted[INSTANCE_PARAMETER_COUNT] = {
		Variant(),
		Variant(p_context.actor),
		Variant(Vector4(local.r, local.g, local.b, 1.0f)),
		Variant(p_context.ambient),
		Variant(true),
		Variant(p_context.debug_unlit),
	};
	for (int32_t i = 0; i < lit_flags.size(); i++) {
		// After a surface the cache holds what it wanted, so a surface with the same flag as the
		// one before it finds nothing to write.
		if (i > 0 && lit_flags[i] == lit_flags[i - 1]) {
			continue;
		}
		wanted[0] = Variant(lit_flags[i]);
		if (!cache_holds(cache, wanted)) {
			// Only the first write can be refused: the entry does not change in between.
			if (!entry_keeps_cache(p_keys, entry, cache)) {
				return false;
			}
			write_parameters(p_keys, *p_node, entry, cache, wanted);
		}
	}
	return true;
}

} // namespace ostrel
