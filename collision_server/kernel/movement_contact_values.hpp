#pragma once

// The engine values of planar movement contact: the script's Arrays of face indices, actor records
// and item boxes as obstacle lists, and the contact Dictionary.

#include "planar_movement_contact.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>
#include <optional>

namespace ostrel::kernel {

// A script's Array read as a list of T; read() answers false for an element of the wrong shape:
// - int64_t, a face index: an int (a float is refused, not converted);
// - ActorDisc, an actor record: an Array of exactly [position: Vector3, radius: int or float, payload];
// - ItemBox: an AABB.
template <typename T>
class ArrayObstacles {
public:
	explicit ArrayObstacles(const godot::Array &p_array) :
			array(p_array) {}

	int64_t size() const { return array.size(); }
	bool read(int64_t p_position, T &r_value) const;

private:
	const godot::Array &array;
};

template <>
bool ArrayObstacles<int64_t>::read(int64_t p_position, int64_t &r_index) const;
template <>
bool ArrayObstacles<ActorDisc>::read(int64_t p_position, ActorDisc &r_actor) const;
template <>
bool ArrayObstacles<ItemBox>::read(int64_t p_position, ItemBox &r_item) const;

static_assert(ObstacleList<ArrayObstacles<int64_t>, int64_t>);
static_assert(ObstacleList<ArrayObstacles<ActorDisc>, ActorDisc>);
static_assert(ObstacleList<ArrayObstacles<ItemBox>, ItemBox>);

// nil when refused, an empty Dictionary without a contact, else {"normal", "final", "position",
// "distance", "material", "color"} in this order, followed by "actor", the payload of the actor
// record touched in p_actors, unless that payload is nil.
godot::Variant movement_contact_result(godot::Vector3 p_start, godot::Vector3 p_end, double p_radius, const std::optional<MovementContact> &p_contact,
		const godot::Array &p_actors);

} // namespace ostrel::kernel
