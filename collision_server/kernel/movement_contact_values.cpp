/*
 * Translates between script values and native contact types, in both directions. Each read() tests
 * an element's type before converting it and writes its output only on success, so a refused
 * element leaves the caller's value as it was. The result function turns the native contact back
 * into a Variant, returning to the actor Array for the payload that read() skips.
 */
#include "movement_contact_values.hpp"

#include "engine_values.hpp"

#include <godot_cpp/variant/aabb.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>

namespace ostrel::kernel {

template <>
bool ArrayObstacles<int64_t>::read(int64_t p_position, int64_t &r_index) const {
	const godot::Variant &element = array[p_position];
	if (element.get_type() != godot::Variant::INT) {
		return false;
	}
	r_index = element;
	return true;
}

template <>
bool ArrayObstacles<ActorDisc>::read(int64_t p_position, ActorDisc &r_actor) const {
	const godot::Variant &element = array[p_position];
	if (element.get_type() != godot::Variant::ARRAY) {
		return false;
	}
	const godot::Array record = element;
	// Must precede the indexing below; movement_contact_result relies on the same length when it
	// takes record[2].
	if (record.size() != 3) {
		return false;
	}
	const godot::Variant &position = record[0];
	const godot::Variant &radius = record[1];
	// An int radius of 2 passes and becomes 2.0 below; sign and finiteness are not judged here.
	if (position.get_type() != godot::Variant::VECTOR3 || (radius.get_type() != godot::Variant::INT && radius.get_type() != godot::Variant::FLOAT)) {
		return false;
	}
	const godot::Vector3 centre = position;
	r_actor = { to_float3(centre), static_cast<double>(radius) };
	return true;
}

template <>
bool ArrayObstacles<ItemBox>::read(int64_t p_position, ItemBox &r_item) const {
	const godot::Variant &element = array[p_position];
	if (element.get_type() != godot::Variant::AABB) {
		return false;
	}
	const godot::AABB box = element;
	r_item = { to_float3(box.position), to_float3(box.size) };
	return true;
}

godot::Variant movement_contact_result(godot::Vector3 p_start, godot::Vector3 p_end, double p_radius, const std::optional<MovementContact> &p_contact,
		const godot::Array &p_actors) {
	if (!p_contact) {
		return godot::Variant();
	}
	godot::Dictionary result;
	if (!p_contact->found) {
		return result;
	}
	const MovementContactPoint point = movement_contact_point(to_float3(p_start), to_float3(p_end), p_radius, *p_contact);
	// The contact is planar, so the normal's Y is fixed at 0.
	result["normal"] = godot::Vector3(p_contact->normal.x, 0.0f, p_contact->normal.z);
	result["final"] = to_vector3(point.centre);
	result["position"] = to_vector3(point.rim);
	result["distance"] = point.distance;
	result["material"] = p_contact->material;
	result["color"] = godot::Color(1.0f, 1.0f, 1.0f, 1.0f);
	// A negative index leaves "actor" out; otherwise it must refer to the same Array the contact
	// was computed from.
	if (p_contact->actor >= 0) {
		const godot::Array record = p_actors[p_contact->actor];
		const godot::Variant &payload = record[2];
		if (payload.get_type() != godot::Variant::NIL) {
			result["actor"] = payload;
		}
	}
	return result;
}

} // namespace ostrel::kernel
