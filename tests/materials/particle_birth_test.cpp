// Particle birth: every check before the first draw, the draws in their order from the script's
// generator, and the rounding of each value of the particle.

#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/random_number_generator.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/vector3i.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace godot;
using namespace materials_test;

namespace {

constexpr uint64_t SEED = 20240611;

const char *const VECTOR_KEYS[] = { "MIN_STARTING_OFFSET", "MAX_STARTING_OFFSET", "MIN_STARTING_VELOCITY", "MAX_STARTING_VELOCITY", "GRAVITY" };
// The number pairs in their order of drawing, MIN before MAX.
const char *const NUMBER_KEYS[] = { "MIN_STARTING_OPACITY", "MAX_STARTING_OPACITY", "MIN_ANIMATION_LIFETIME", "MAX_ANIMATION_LIFETIME", "MIN_STARTING_FRAME",
	"MAX_STARTING_FRAME", "MIN_ROTATION_SPEED", "MAX_ROTATION_SPEED", "MIN_STARTING_ZORIENTATION", "MAX_STARTING_ZORIENTATION", "MIN_LIFETIME", "MAX_LIFETIME",
	"MIN_STARTING_SCALE", "MAX_STARTING_SCALE" };

// A definition in which nothing varies: every MIN equals its MAX.
Dictionary fixed_definition() {
	Dictionary definition;
	definition[String("MIN_STARTING_OFFSET")] = Vector3(1, 2, 3);
	definition[String("MAX_STARTING_OFFSET")] = Vector3(1, 2, 3);
	definition[String("MIN_STARTING_VELOCITY")] = Vector3(0, 0, 0);
	definition[String("MAX_STARTING_VELOCITY")] = Vector3(0, 0, 0);
	definition[String("GRAVITY")] = Vector3(0, -9.8f, 0);
	// One value per pair, in the order of NUMBER_KEYS: opacity, animation lifetime, starting
	// frame, rotation speed, orientation, lifetime and scale. The first three have fractions
	// because birth truncates them.
	const double values[] = { 254.9, 3.99, -2.7, 0.5, 1.25, 0.1, 2 };
	for (int pair = 0; pair < 7; pair++) {
		// A pair sits at indices 2 * pair and 2 * pair + 1, so a new key has to keep MIN directly
		// before MAX. For pair 2 these are 4 and 5, the starting frame.
		definition[String(NUMBER_KEYS[2 * pair])] = values[pair];
		definition[String(NUMBER_KEYS[2 * pair + 1])] = values[pair];
	}
	return definition;
}

// A definition in which every quantity is drawn: the vectors and the untruncated numbers from
// 0 to 1, the three truncated ones from 0 to 1000.
Dictionary drawn_definition() {
	// MIN_STARTING_VELOCITY is already zero in the fixed definition, and gravity stays as it is,
	// since it has no range to draw from.
	Dictionary definition = fixed_definition();
	definition[String("MIN_STARTING_OFFSET")] = Vector3(0, 0, 0);
	definition[String("MAX_STARTING_OFFSET")] = Vector3(1, 1, 1);
	definition[String("MAX_STARTING_VELOCITY")] = Vector3(1, 1, 1);
	for (int pair = 0; pair < 7; pair++) {
		definition[String(NUMBER_KEYS[2 * pair])] = 0;
		// Pairs 0 to 2 are truncated, and a range of 0 to 1 would leave almost nothing of them; up
		// to 1000 they keep distinct whole numbers.
		definition[String(NUMBER_KEYS[2 * pair + 1])] = pair < 3 ? 1000 : 1;
	}
	return definition;
}

Ref<RandomNumberGenerator> seeded(uint64_t p_seed = SEED) {
	Ref<RandomNumberGenerator> random = memnew(RandomNumberGenerator);
	random->set_seed(p_seed);
	return random;
}

class MaterialsParticleBirthTest : public testing::Test {
protected:
	void SetUp() override { stand_in::clear_engine_messages(); }
	void TearDown() override { expect_no_engine_messages(); }

	Variant birth(const Dictionary &p_definition, const Ref<RandomNumberGenerator> &p_random, const Transform3D &p_transform = Transform3D(), double p_scale = 1.0,
			const Vector3 &p_bonus = Vector3(), bool p_blood = false) {
		// Passes the bare pointer: the caller's Ref keeps the generator alive during the call, and
		// an empty Ref arrives as a null pointer.
		return binding->prepare_particle_birth(p_definition, p_random.ptr(), p_transform, p_scale, p_bonus, p_blood);
	}

	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
};

TEST_F(MaterialsParticleBirthTest, AFixedDefinitionDrawsNothing) {
	const Ref<RandomNumberGenerator> random = seeded();
	// The state moves on with each draw, so an equal state afterwards shows that nothing was
	// drawn.
	const uint64_t state = random->get_state();
	const Dictionary particle = birth(fixed_definition(), random, Transform3D(Basis(), Vector3(10, 0, 0)), 1.5, Vector3(), true);
	ASSERT_FALSE(particle.is_empty());
	EXPECT_EQ(random->get_state(), state);

	Array keys;
	for (const char *key : { "position", "velocity", "scale", "life", "maximum", "rotation", "spin", "frame", "cycles", "opacity", "loops", "moving" }) {
		keys.append(String(key));
	}
	// Comes last and only with the blood flag: the resting particle below is born without it and
	// has just the twelve entries above.
	keys.append(StringName("blood_effect"));
	EXPECT_EQ(particle.keys(), keys);

	// The offset (1, 2, 3) plus the emitter's origin (10, 0, 0).
	EXPECT_EQ(particle[String("position")], Variant(Vector3(11, 2, 3)));
	EXPECT_EQ(particle[String("velocity")], Variant(Vector3(0, 0, 0)));
	EXPECT_EQ(particle[String("scale")], Variant(3.0));
	EXPECT_EQ(particle[String("life")], Variant(0.0));
	EXPECT_EQ(particle[String("maximum")], Variant(0.1)); // the definition's double, not its float
	EXPECT_EQ(particle[String("rotation")], Variant(1.25));
	EXPECT_EQ(particle[String("spin")], Variant(0.5));
	// Truncated toward zero: -2.7 gives -2, where rounding down would give -3.
	EXPECT_EQ(particle[String("frame")], Variant(-2.0));
	EXPECT_EQ(particle[String("cycles")], Variant(int64_t(3)));
	EXPECT_EQ(particle[String("opacity")], Variant(254.0));
	EXPECT_EQ(particle[String("loops")], Variant(int64_t(0)));
	EXPECT_EQ(particle[String("moving")], Variant(true)); // by gravity alone
	EXPECT_EQ(particle[StringName("blood_effect")], Variant(true));

	Dictionary still = fixed_definition();
	still[String("GRAVITY")] = Vector3();
	const Dictionary resting = birth(still, random);
	EXPECT_EQ(resting[String("moving")], Variant(false));
	EXPECT_EQ(resting.size(), 12);
	EXPECT_FALSE(resting.has(StringName("blood_effect")));
}

TEST_F(MaterialsParticleBirthTest, DrawsInTheirOrderWithTheirRounding) {
	const Ref<RandomNumberGenerator> random = seeded();
	const Ref<RandomNumberGenerator> mirror = seeded();
	std::vector<float> r;
	// Three draws for the offset, three for the velocity and one for each of the seven number
	// pairs make 13. The mirror has the same seed, so equal states after the birth show that it
	// took exactly as many.
	for (int i = 0; i < 13; i++) {
		r.push_back(mirror->randf());
	}
	const Vector3 bonus(0.5f, 0.25f, -1);
	const double scale = 0.3;
	const Dictionary particle = birth(drawn_definition(), random, Transform3D(), scale, bonus);
	EXPECT_EQ(random->get_state(), mirror->get_state());

	// Over 0..1 a draw is the generator's float itself; over 0..1000 it is 1000·r rounded.
	const auto over_1000 = [](float p_r) { return double(float(double(float(1000.0 * double(p_r))) + 0.0)); };
	EXPECT_EQ(particle[String("position")], Variant(Vector3(r[0], r[1], r[2])));
	EXPECT_EQ(particle[String("velocity")], Variant(Vector3(r[3] + 0.5f, r[4] + 0.25f, r[5] - 1.0f)));
	EXPECT_EQ(particle[String("opacity")], Variant(std::trunc(over_1000(r[6]))));
	EXPECT_EQ(particle[String("cycles")], Variant(int64_t(std::trunc(over_1000(r[7])))));
	EXPECT_EQ(particle[String("frame")], Variant(std::trunc(over_1000(r[8]))));
	EXPECT_EQ(particle[String("spin")], Variant(double(r[9])));
	EXPECT_EQ(particle[String("rotation")], Variant(double(r[10])));
	EXPECT_EQ(particle[String("maximum")], Variant(double(r[11])));
	// The product is computed in double and then rounded to float, so it can differ from the plain
	// double product.
	EXPECT_EQ(particle[String("scale")], Variant(double(float(scale * double(r[12])))));

	// A pair with MIN equal to MAX takes no draw: the next quantity gets the next float.
	Dictionary fewer = drawn_definition();
	// MIN and MAX now agree in y alone, so y takes no draw while x and z do: equality is judged
	// per component. Later quantities move up by one float, which takes the lifetime from r[11] to
	// r[10].
	fewer[String("MAX_STARTING_VELOCITY")] = Vector3(1, 0, 1);
	fewer[String("MAX_STARTING_SCALE")] = 0;
	const Dictionary second = birth(fewer, seeded());
	EXPECT_EQ(second[String("velocity")], Variant(Vector3(r[3], 0, r[4])));
	EXPECT_EQ(second[String("maximum")], Variant(double(r[10])));
	EXPECT_EQ(second[String("scale")], Variant(0.0));
}

TEST_F(MaterialsParticleBirthTest, RangesAreDrawnBetweenTheirEnds) {
	Dictionary definition = fixed_definition();
	// A MIN above its MAX is not refused; the draw still falls between 1 and 2.
	definition[String("MIN_STARTING_SCALE")] = 2; // reversed
	definition[String("MAX_STARTING_SCALE")] = 1;
	definition[String("MIN_STARTING_OFFSET")] = Vector3(-5, 0, 0);
	definition[String("MAX_STARTING_OFFSET")] = Vector3(5, 0, 0);
	const Ref<RandomNumberGenerator> random = seeded(7);
	for (int i = 0; i < 200; i++) {
		// The generator is shared by all 200 births, so each one continues the sequence with two
		// new draws, for the offset's x and the scale.
		const Dictionary particle = birth(definition, random);
		const double scale = particle[String("scale")];
		EXPECT_GE(scale, 1.0);
		EXPECT_LE(scale, 2.0);
		const Vector3 position = particle[String("position")];
		EXPECT_GE(position.x, -5.0f);
		EXPECT_LE(position.x, 5.0f);
	}
}

TEST_F(MaterialsParticleBirthTest, TheEmitterTransformAndBonus) {
	// A quarter turn about y, moved: local x goes to world -z, local z to world x.
	const Transform3D transform(Basis(0, 0, 1, 0, 1, 0, -1, 0, 0), Vector3(100, 200, 300));
	Dictionary definition = fixed_definition();
	definition[String("MIN_STARTING_VELOCITY")] = Vector3(1, 2, 3);
	definition[String("MAX_STARTING_VELOCITY")] = Vector3(1, 2, 3);
	const Dictionary particle = birth(definition, seeded(), transform, 1.0, Vector3(1, 0, 0));
	// The basis takes (x, y, z) to (z, y, -x), so the offset (1, 2, 3) becomes (3, 2, -1), and the
	// origin is added after that.
	EXPECT_EQ(particle[String("position")], Variant(Vector3(103, 202, 299)));
	// The bonus joins before the rotation: (1, 2, 3) + (1, 0, 0) is (2, 2, 3), which turns into
	// (3, 2, -2). Added afterwards it would give (4, 2, -1). The emitter's origin plays no part in
	// a velocity.
	EXPECT_EQ(particle[String("velocity")], Variant(Vector3(3, 2, -2)));
}

TEST_F(MaterialsParticleBirthTest, RefusalsDrawNothing) {
	struct Case {
		std::string name;
		Dictionary definition;
	};
	// The cases start from drawn_definition(), in which every quantity takes a draw, so a check
	// made too late would show in the generator's state.
	std::vector<Case> cases;
	for (const char *key : VECTOR_KEYS) {
		Dictionary missing = drawn_definition();
		missing.erase(String(key));
		cases.push_back({ std::string(key) + " missing", missing });
	}
	for (const char *key : NUMBER_KEYS) {
		Dictionary missing = drawn_definition();
		missing.erase(String(key));
		cases.push_back({ std::string(key) + " missing", missing });
		Dictionary text = drawn_definition();
		text[String(key)] = String("1");
		cases.push_back({ std::string(key) + " a String", text });
		Dictionary flag = drawn_definition();
		flag[String(key)] = true;
		cases.push_back({ std::string(key) + " a bool", flag });
		Dictionary huge = drawn_definition();
		// A finite double, but above the largest float, about 3.4e38.
		huge[String(key)] = 1e39;
		cases.push_back({ std::string(key) + " beyond the float range", huge });
	}
	const auto with = [](const char *p_key, const Variant &p_value) {
		Dictionary definition = drawn_definition();
		definition[String(p_key)] = p_value;
		return definition;
	};
	// Equal in value to the Vector3 it replaces; the type alone refuses it.
	cases.push_back({ "offset a Vector3i", with("MIN_STARTING_OFFSET", Vector3i(0, 0, 0)) });
	cases.push_back({ "velocity an Array", with("MAX_STARTING_VELOCITY", Array()) });
	cases.push_back({ "gravity not finite", with("GRAVITY", Vector3(0, NAN, 0)) });
	// The frame is one of the truncated quantities. LimitsThatAreAccepted takes exactly 1e15 for
	// it, so the limit itself is still allowed.
	cases.push_back({ "frame beyond 1e15", with("MIN_STARTING_FRAME", 1.000001e15) });
	cases.push_back({ "opacity beyond -1e15", with("MAX_STARTING_OPACITY", -1.000001e15) });
	cases.push_back({ "a lifetime not a number", with("MAX_LIFETIME", std::numeric_limits<double>::quiet_NaN()) });
	Dictionary wide = with("MIN_LIFETIME", -3e38);
	// Each end fits a float, but the width, 3e38 - -3e38, is 6e38 and does not. The offset below
	// fails in the same way, in y alone.
	wide[String("MAX_LIFETIME")] = 3e38;
	cases.push_back({ "lifetime wider than a float", wide });
	Dictionary wide_offset = with("MIN_STARTING_OFFSET", Vector3(0, -3e38f, 0));
	wide_offset[String("MAX_STARTING_OFFSET")] = Vector3(0, 3e38f, 0);
	cases.push_back({ "offset wider than a float", wide_offset });

	const Ref<RandomNumberGenerator> random = seeded();
	const uint64_t state = random->get_state();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(birth(c.definition, random), Variant());
		EXPECT_EQ(random->get_state(), state);
	}

	const float inf = INFINITY;
	// The definition is valid from here on, so the other arguments are what refuse: no generator,
	// then an infinite scale, bonus or basis and an origin that is not a number.
	EXPECT_EQ(birth(drawn_definition(), Ref<RandomNumberGenerator>()), Variant());
	EXPECT_EQ(birth(drawn_definition(), random, Transform3D(), std::numeric_limits<double>::infinity()), Variant());
	EXPECT_EQ(birth(drawn_definition(), random, Transform3D(), 1.0, Vector3(inf, 0, 0)), Variant());
	EXPECT_EQ(birth(drawn_definition(), random, Transform3D(Basis(), Vector3(0, 0, NAN))), Variant());
	EXPECT_EQ(birth(drawn_definition(), random, Transform3D(Basis(1, 0, 0, 0, inf, 0, 0, 0, 1), Vector3())), Variant());
	const Ref<RandomNumberGenerator> scripted = seeded();
	attach_script(scripted.ptr());
	EXPECT_EQ(birth(drawn_definition(), scripted), Variant());
	EXPECT_EQ(random->get_state(), state);
	// Both generators started from the same seed, so the one saved state serves for either.
	EXPECT_EQ(scripted->get_state(), state);
}

TEST_F(MaterialsParticleBirthTest, LimitsThatAreAccepted) {
	const auto with = [](const char *p_key, const Variant &p_value) {
		Dictionary definition = fixed_definition();
		definition[String(p_key)] = p_value;
		// Replaces the leading MIN with MAX, so both ends hold the value and nothing is drawn. The
		// key passed in has to start with MIN.
		definition[String(std::string(p_key).replace(0, 3, "MAX").c_str())] = p_value;
		return definition;
	};
	EXPECT_EQ(Dictionary(birth(with("MIN_STARTING_FRAME", 1e15), seeded()))[String("frame")], Variant(1e15));
	// Rotation speed is not truncated and may exceed 1e15. The result equals the double 1e20,
	// which no float holds exactly.
	EXPECT_EQ(Dictionary(birth(with("MIN_ROTATION_SPEED", 1e20), seeded()))[String("spin")], Variant(1e20));
	// An integer counts as a number, and a negative count of cycles is passed on as it is.
	EXPECT_EQ(Dictionary(birth(with("MIN_ANIMATION_LIFETIME", int64_t(-7)), seeded()))[String("cycles")], Variant(int64_t(-7)));
}

} // namespace
