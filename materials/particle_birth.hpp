#pragma once

// Particle birth: the starting state of one particle of a script-driven particle system, every
// ranged quantity of the emitter's definition drawn from the script's own generator in a fixed
// order, so that one generator state and one set of inputs always give the same particle.

#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {
class Dictionary;
class RandomNumberGenerator;
} // namespace godot

namespace ostrel {

struct BindingKeys;

struct ParticleEmitter {
	godot::Transform3D transform; // the emitter's world transform
	double scale = 1.0; // size factor of the particle
	godot::Vector3 velocity_bonus; // added to the drawn velocity, in the emitter's frame
	bool blood = false;
};

// The particle as a ParticleBirth Dictionary, or nil, having drawn nothing, when the definition,
// the generator or the emitter is unusable.
godot::Variant prepare_particle_birth(const BindingKeys &p_keys, const godot::Dictionary &p_definition, godot::RandomNumberGenerator *p_random, const ParticleEmitter &p_emitter);

} // namespace ostrel
