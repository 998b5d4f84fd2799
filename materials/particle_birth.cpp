/*
 * Checks a whole particle definition, then draws its ranged quantities and assembles the new
 * particle's Dictionary. The two phases stay apart: ParticleDefinition is filled and validated
 * before the generator is touched, so a refused definition leaves the generator's state as it was.
 * The draws run offset, velocity, then the numbers in NumberRange order, and that order is part of
 * the result, since each random value taken advances the script's generator. Last, the offset and
 * velocity are carried from the emitter's frame into world space.
 */
#include "particle_birth.hpp"

#include "binding_keys.hpp"
#include "metadata.hpp"
#include "script_containers.hpp"

#include <godot_cpp/classes/random_number_generator.hpp>
#include <godot_cpp/variant/dictionary.hpp>

#include <cmath>
#include <cstdint>

using namespace godot;

namespace ostrel {

namespace {

// Numbers whose draw is truncated to a whole number stay within this size.
constexpr double WHOLE_NUMBER_LIMIT = 1e15;

// The ranged numbers of a definition, in the order they are read and drawn.
enum NumberRange {
	// The order is significant three times over: it indexes NUMBER_RANGE_KEYS, it fixes which
	// random value goes to which number, and WHOLE_NUMBER_RANGES counts its first entries from
	// here.
	RANGE_OPACITY,
	RANGE_ANIMATION_LIFETIME,
	RANGE_FRAME,
	RANGE_ROTATION_SPEED,
	RANGE_ZORIENTATION,
	RANGE_LIFETIME,
	RANGE_SCALE,
	NUMBER_RANGE_COUNT,
};
// The first ranges are those whose draws are truncated to whole numbers.
constexpr int WHOLE_NUMBER_RANGES = 3;

// Pointers to members rather than keys, so that the table below can be constexpr while the key
// Variants come from the BindingKeys passed at run time.
struct RangeKeys {
	const Variant BindingKeys::*min;
	const Variant BindingKeys::*max;
};

// Rows are looked up by enumerator, so they must follow NumberRange; a swapped row would still
// compile and read the wrong keys.
constexpr RangeKeys NUMBER_RANGE_KEYS[NUMBER_RANGE_COUNT] = {
	{ &BindingKeys::min_starting_opacity, &BindingKeys::max_starting_opacity },
	{ &BindingKeys::min_animation_lifetime, &BindingKeys::max_animation_lifetime },
	{ &BindingKeys::min_starting_frame, &BindingKeys::max_starting_frame },
	{ &BindingKeys::min_rotation_speed, &BindingKeys::max_rotation_speed },
	{ &BindingKeys::min_starting_zorientation, &BindingKeys::max_starting_zorientation },
	{ &BindingKeys::min_lifetime, &BindingKeys::max_lifetime },
	{ &BindingKeys::min_starting_scale, &BindingKeys::max_starting_scale },
};

// Nothing requires min to be the smaller end. With min 5 and max 3 the width is −2, and a random
// value of 0.25 gives 4.5.
struct NumberPair {
	double min = 0.0;
	double max = 0.0;
};

struct VectorPair {
	Vector3 min;
	Vector3 max;
};

// Everything a particle is drawn from, read and checked before the first draw.
struct ParticleDefinition {
	VectorPair offset;
	VectorPair velocity;
	Vector3 gravity;
	NumberPair numbers[NUMBER_RANGE_COUNT];
};

// A finite double can still lie beyond the float range: 1e39 is refused here, as is a value that
// is not a number.
bool fits_float(double p_value) {
	return std::isfinite(static_cast<float>(p_value));
}

// A missing key reads as nil and so fails the type test like any wrong type. r_vector may already
// be overwritten when the answer is false.
bool read_vector(const Dictionary &p_definition, const Variant &p_key, Vector3 &r_vector) {
	const Variant value = p_definition.get(p_key, Variant());
	if (value.get_type() != Variant::VECTOR3) {
		return false;
	}
	r_vector = value;
	return r_vector.is_finite();
}

// Integers are accepted and widened to double; booleans are not numbers here. An infinite p_limit
// leaves only the finiteness tests in force.
bool read_number(const Dictionary &p_definition, const Variant &p_key, double p_limit, double &r_number) {
	const Variant value = p_definition.get(p_key, Variant());
	if (value.get_type() != Variant::INT && value.get_type() != Variant::FLOAT) {
		return false;
	}
	r_number = value;
	return std::isfinite(r_number) && fits_float(r_number) && std::fabs(r_number) <= p_limit;
}

// The width of the range, MAX − MIN, must be a float too.
bool has_float_width(const NumberPair &p_pair) {
	// Both ends can fit a float while their distance does not: −3e38 to 3e38 is 6e38 wide, and
	// random_in_range would narrow that width to infinity.
	return fits_float(p_pair.max - p_pair.min);
}

bool has_float_width(const VectorPair &p_pair) {
	for (int axis = 0; axis < 3; axis++) {
		if (!fits_float(double(p_pair.max[axis]) - double(p_pair.min[axis]))) {
			return false;
		}
	}
	return true;
}

bool read_definition(const BindingKeys &p_keys, const Dictionary &p_definition, ParticleDefinition &r_definition) {
	if (!read_vector(p_definition, p_keys.min_starting_offset, r_definition.offset.min) || !read_vector(p_definition, p_keys.max_starting_offset, r_definition.offset.max) ||
			!read_vector(p_definition, p_keys.min_starting_velocity, r_definition.velocity.min) || !read_vector(p_definition, p_keys.max_starting_velocity, r_definition.velocity.max) ||
			!read_vector(p_definition, p_keys.gravity, r_definition.gravity)) {
		return false;
	}
	for (int range = 0; range < NUMBER_RANGE_COUNT; range++) {
		// The limit keeps the later conversion of the animation lifetime to a 64-bit integer
		// within that type's range.
		const double limit = range < WHOLE_NUMBER_RANGES ? WHOLE_NUMBER_LIMIT : INFINITY;
		NumberPair &pair = r_definition.numbers[range];
		if (!read_number(p_definition, p_keys.*NUMBER_RANGE_KEYS[range].min, limit, pair.min) || !read_number(p_definition, p_keys.*NUMBER_RANGE_KEYS[range].max, limit, pair.max)) {
			return false;
		}
	}
	for (const NumberPair &pair : r_definition.numbers) {
		if (!has_float_width(pair)) {
			return false;
		}
	}
	return has_float_width(r_definition.offset) && has_float_width(r_definition.velocity);
}

// One ranged draw: a value between p_a and p_b in single precision, or p_a itself, untouched and
// without a draw, when the two are equal.
double random_in_range(RandomNumberGenerator &p_random, double p_a, double p_b) {
	// Equal ends take no random value, so giving a fixed quantity a real range shifts every later
	// draw. The value also keeps its double precision here, while a drawn one is rounded to float.
	if (p_a == p_b) {
		return p_a;
	}
	// From 2 to 6 with r = 0.25, the width d is 4, the step p is 1 and the result is 3. Width,
	// product and sum are each rounded to float, and dropping a cast could change the last digits.
	const float r = p_random.randf();
	const float d = static_cast<float>(p_b - p_a);
	const float p = static_cast<float>(double(d) * double(r));
	return static_cast<float>(double(p) + p_a);
}

// The axes draw separately in the order x, y, z; an axis whose ends are equal takes no random
// value.
Vector3 random_vector_in_range(RandomNumberGenerator &p_random, const VectorPair &p_pair) {
	Vector3 drawn;
	for (int axis = 0; axis < 3; axis++) {
		drawn[axis] = static_cast<float>(random_in_range(p_random, p_pair.min[axis], p_pair.max[axis]));
	}
	return drawn;
}

// The basis applied to p_vector, each row's products summed x, then y, then z.
Vector3 rotate(const Basis &p_basis, const Vector3 &p_vector) {
	Vector3 rotated;
	for (int i = 0; i < 3; i++) {
		const Vector3 &row = p_basis.rows[i];
		// Float sums depend on their grouping, so the brackets are part of the result.
		rotated[i] = (p_vector.x * row.x + p_vector.y * row.y) + p_vector.z * row.z;
	}
	return rotated;
}

float length_of(const Vector3 &p_vector) {
	return std::sqrt((p_vector.x * p_vector.x + p_vector.y * p_vector.y) + p_vector.z * p_vector.z);
}

bool is_usable_emitter(const ParticleEmitter &p_emitter) {
	return std::isfinite(p_emitter.scale) && p_emitter.velocity_bonus.is_finite() && p_emitter.transform.basis.is_finite() && p_emitter.transform.origin.is_finite();
}

} // namespace

Variant prepare_particle_birth(const BindingKeys &p_keys, const Dictionary &p_definition, RandomNumberGenerator *p_random, const ParticleEmitter &p_emitter) {
	if (p_random == nullptr || !has_no_script(*p_random) || !is_usable_emitter(p_emitter)) {
		return Variant();
	}
	ParticleDefinition definition;
	// The last point of refusal: beyond it the generator advances and a particle is always
	// answered.
	if (!takes_text_keys(p_definition) || !read_definition(p_keys, p_definition, definition)) {
		return Variant();
	}

	RandomNumberGenerator &random = *p_random;
	const Vector3 offset = random_vector_in_range(random, definition.offset);
	const Vector3 local_velocity = random_vector_in_range(random, definition.velocity);
	double drawn[NUMBER_RANGE_COUNT];
	for (int range = 0; range < NUMBER_RANGE_COUNT; range++) {
		drawn[range] = random_in_range(random, definition.numbers[range].min, definition.numbers[range].max);
	}

	const Transform3D &transform = p_emitter.transform;
	// The bonus is added before the rotation, so it turns with the emitter. Only the position
	// takes the origin, as a velocity has no place.
	const Vector3 velocity = rotate(transform.basis, local_velocity + p_emitter.velocity_bonus);
	const Vector3 position = rotate(transform.basis, offset) + transform.origin;
	const bool moving = length_of(velocity) > 0.0f || length_of(definition.gravity) > 0.0f;

	Dictionary particle;
	particle[p_keys.particle_position] = position;
	particle[p_keys.particle_velocity] = velocity;
	// Rounded to float and widened again, so the script reads a single-precision value.
	particle[p_keys.particle_scale] = double(static_cast<float>(p_emitter.scale * drawn[RANGE_SCALE]));
	particle[p_keys.particle_life] = 0.0;
	particle[p_keys.particle_maximum] = drawn[RANGE_LIFETIME];
	particle[p_keys.particle_rotation] = drawn[RANGE_ZORIENTATION];
	particle[p_keys.particle_spin] = drawn[RANGE_ROTATION_SPEED];
	// Truncation goes toward zero: a draw of 3.9 gives frame 3. Frame and opacity are stored as
	// floating-point numbers, the cycles as an integer.
	particle[p_keys.particle_frame] = std::trunc(drawn[RANGE_FRAME]);
	particle[p_keys.particle_cycles] = static_cast<int64_t>(std::trunc(drawn[RANGE_ANIMATION_LIFETIME]));
	particle[p_keys.particle_opacity] = std::trunc(drawn[RANGE_OPACITY]);
	particle[p_keys.particle_loops] = int64_t(0);
	particle[p_keys.particle_moving] = moving;
	// The key is present only for a blood emitter; otherwise it is absent rather than false.
	if (p_emitter.blood) {
		particle[p_keys.blood_effect] = true;
	}
	return particle;
}

} // namespace ostrel
