// planar_route_clearance_indexed through the test host, with a script object `support` whose
// callbacks the tests define and count: the refusals before any callback, the fast path on the
// remembered floor face, the probe and what its answer decides, floor_face as the call leaves it,
// and callbacks that free objects, load new faces or answer values of the wrong type.

#include "bound_kernel.hpp"
#include "face_dictionaries.hpp"
#include "script_arrays.hpp"
#include "script_buckets.hpp"
#include "test_faces.hpp"
#include "xz_floor_faces.hpp"

#include <stand_in/script_stub.hpp>

#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using godot::Array;
using godot::Dictionary;
using godot::Object;
using godot::Ref;
using godot::String;
using godot::Variant;
using godot::Vector3;
using godot::stand_in::ScriptStub;
using kernel_test::array_of;
using ostrel::kernel::CollisionFace;
using test_host::Engine;

// Serves both as a radius and as a coordinate in the refusal table; passed on as a double it is
// still infinite, so the radius check meets a real infinity and not an overflowed number.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// Exactly representable in float and in double, so the standing height of 0.5 over the floor at y
// = 0 and the limits derived from it carry no rounding.
constexpr double RADIUS = 0.5;

// Faces 0 and 1: a floor at y = 0 over [-20, 20]^2, split along x + z = 0. Face 2: the same outline
// as face 0 wound the other way (never inside on the XZ plane, though it carries walking). Face 3:
// a wall standing across the floor on x = 5, from z = -5 to 5.
std::vector<CollisionFace> floor_faces() {
	std::vector<CollisionFace> faces;
	// The position in this vector is the face index that the tests use in floor_face, in probe
	// answers and in the candidate list. Reordering or adding faces changes what remember(1) means
	// and moves the first index beyond the table, which is 4 here.
	faces.push_back(kernel_test::xz_floor_face({ -20, 0, -20 }, { 20, 0, -20 }, { -20, 0, 20 }));
	faces.push_back(kernel_test::xz_floor_face({ 20, 0, 20 }, { -20, 0, 20 }, { 20, 0, -20 }));
	faces.push_back(kernel_test::make_face({ -20, 0, -20 }, { -20, 0, 20 }, { 20, 0, -20 }));
	faces.push_back(kernel_test::xz_floor_face({ 5, 0, -5 }, { 5, 3, -5 }, { 5, 0, 5 }, 1000));
	return faces;
}

// What the script's callbacks saw and answer.
struct SupportScript {
	int overlap_calls = 0;
	int probe_calls = 0;
	std::vector<Variant> overlap_arguments;
	std::vector<Variant> probe_arguments;
	// False by default, so a test that sets nothing leaves the fast path open.
	Variant overlap_answer = false;
	// Nil by default, which the kernel reads as no floor; a test that reaches the probe must set
	// an answer if it wants anything but 0.
	Variant probe_answer;
	// Runs after the call has been counted and before the answer is returned, that is while the
	// kernel is still waiting inside planar_route_clearance_indexed. Left empty, it does nothing.
	std::function<void(Object &)> during_overlap;
	std::function<void(Object &)> during_probe;
};

// Binds a kernel loaded with the four faces to a script whose two callbacks record into seen and
// answer from it. A test sets floor_face and the answers, calls clearance, then reads the counts
// and floor_face. The answers are 1 for a clear step, 0 for a blocked or unsupported one and -1
// for a refusal.
class kernel_route_clearance : public kernel_test::BoundKernel {
protected:
	void SetUp() override {
		BoundKernel::SetUp();
		Array dictionaries;
		for (const CollisionFace &face : faces) {
			dictionaries.append(kernel_test::face_dictionary(face));
		}
		// The faces are loaded before their candidate index, and both come from the same vector,
		// so the indices in the buckets name the same faces as the table. A failed assertion here
		// keeps the test body from running.
		ASSERT_EQ(Engine::call(kernel, "configure", dictionaries), Variant(true));
		configure_candidates();
		script->add_property("floor_face", int64_t(0));
		// The lambda reads seen at the time of the call, so a test can reset it between calls
		// without registering the method again. The 3 at the end is the declared number of
		// parameters; a method declared with 2 is not run when the kernel passes three arguments.
		script->add_method("has_upper_overlap", [this](Object &p_self, const std::vector<Variant> &p_args) {
			seen.overlap_calls++;
			seen.overlap_arguments = p_args;
			if (seen.during_overlap) {
				// The hook may free p_self, so nothing after it may touch the object. The answer
				// comes from seen, which belongs to the fixture and outlives the support object.
				seen.during_overlap(p_self);
			}
			return seen.overlap_answer;
		}, 3);
		script->add_method("floor_probe", [this](Object &p_self, const std::vector<Variant> &p_args) {
			seen.probe_calls++;
			seen.probe_arguments = p_args;
			if (seen.during_probe) {
				seen.during_probe(p_self);
			}
			return seen.probe_answer;
		}, 3);
		support->set_script(script);
	}

	void configure_candidates() {
		ASSERT_EQ(Engine::call(kernel, "configure_candidates", kernel_test::script_buckets(faces), Vector3(-50, -10, -50), Vector3(50, 10, 50)), Variant(true));
	}

	// Takes support and collision as Variants so that a test can pass nil, a Node or an object
	// with another script in their place.
	Variant clearance(const Variant &p_support, const Variant &p_collision, Vector3 p_start, Vector3 p_target, double p_radius = RADIUS) {
		return Engine::call(kernel, "planar_route_clearance_indexed", p_support, p_collision, p_start, p_target, p_radius);
	}
	Variant clearance(Vector3 p_start, Vector3 p_target, double p_radius = RADIUS) {
		return clearance(Variant(support), Variant(collision), p_start, p_target, p_radius);
	}

	Variant floor_face() const { return support->get("floor_face"); }
	// Sets the face the next call tries first. A call that probes may overwrite it, so loops over
	// several cases have to set it again each round.
	void remember(int64_t p_face) { support->set("floor_face", p_face); }

	// A probe answer for the floor under the target at height p_y.
	static Dictionary probe_floor(Vector3 p_target, int64_t p_face, float p_y = 0.0f) {
		Dictionary probe;
		probe["normal"] = Vector3(0, 1, 0);
		probe["material"] = int64_t(7);
		// X and Z come from the target and only the height is free, so a test can put the reported
		// floor at a height that differs from the named face.
		probe["position"] = Vector3(p_target.x, p_y, p_target.z);
		probe["face"] = p_face;
		return probe;
	}

	const std::vector<CollisionFace> faces = floor_faces();
	SupportScript seen;
	Ref<ScriptStub> script = memnew(ScriptStub);
	Ref<godot::RefCounted> support = memnew(godot::RefCounted);
	// Needs no script: the tests only check that this object arrives as the first argument of both
	// callbacks.
	Ref<godot::RefCounted> collision = memnew(godot::RefCounted);
};

// Well inside face 0, standing one radius above it.
const Vector3 START{ -10, 0.5f, -10 };
// A step of one unit, 10 units from the edge z = -20 and about 13 from the diagonal (19 /
// sqrt(2)), so a radius of 0.5 reaches no edge of face 0 and no wall.
const Vector3 TARGET{ -9, 0.5f, -10 };

TEST_F(kernel_route_clearance, refuses_before_any_callback) {
	const struct {
		const char *what;
		Vector3 start;
		Vector3 target;
		double radius;
	} cases[] = {
		{ "a radius of 0", START, TARGET, 0.0 },
		{ "a negative radius", START, TARGET, -0.5 },
		{ "an infinite radius", START, TARGET, double(INF) },
		{ "a NaN radius", START, TARGET, double(NaN) },
		{ "an infinite start", { INF, 0.5f, 0 }, TARGET, RADIUS },
		{ "a NaN target", START, { -9, NaN, -10 }, RADIUS },
		{ "a radius whose box is not finite", START, TARGET, 1e300 },
		{ "a box whose cells lie beyond the 32-bit range", START, { 1e12f, 0.5f, -10 }, RADIUS },
	};
	for (const auto &c : cases) {
		// Only one input is spoilt per row. The rows share one seen that is never reset, so the
		// counts checked at the end cover the whole table.
		EXPECT_EQ(clearance(c.start, c.target, c.radius), Variant(int64_t(-1))) << c.what;
	}
	EXPECT_EQ(clearance(Variant(), Variant(collision), START, TARGET), Variant(int64_t(-1)));
	EXPECT_EQ(clearance(Variant(support), Variant(), START, TARGET), Variant(int64_t(-1)));
	// A configure_candidates call turned down for its infinite bound also drops the index built in
	// SetUp, which is why the next clearance refuses although its own arguments are good.
	ASSERT_EQ(Engine::call(kernel, "configure_candidates", Dictionary(), Vector3(INF, 0, 0), Vector3()), Variant(false));
	EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(-1))); // index not configured
	EXPECT_EQ(seen.overlap_calls + seen.probe_calls, 0);
	EXPECT_EQ(floor_face(), Variant(int64_t(0)));
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_route_clearance, the_fast_path_answers_from_the_walls_without_probing) {
	EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(1)));
	EXPECT_EQ(seen.overlap_calls, 1);
	EXPECT_EQ(seen.probe_calls, 0);
	// Asserted, not expected, because the lines below index the vector and would read past its end
	// if the callback had not run.
	ASSERT_EQ(seen.overlap_arguments.size(), 3u);
	EXPECT_EQ(seen.overlap_arguments[0], Variant(collision));
	EXPECT_EQ(seen.overlap_arguments[1], Variant(int64_t(0)));
	EXPECT_EQ(seen.overlap_arguments[2], Variant(RADIUS));
	EXPECT_EQ(floor_face(), Variant(int64_t(0))); // not written
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_route_clearance, a_wall_between_start_and_target_blocks_the_step) {
	// With z = 0 and x from 3 to 7, x + z stays positive, so the whole step lies in face 1 and the
	// fast path can be taken. It crosses x = 5 where the triangular wall is still 1.5 high, well
	// above y = 0.5. The second step at z = 6 passes one unit beyond the wall's end, twice the
	// radius.
	remember(1);
	EXPECT_EQ(clearance(Vector3(3, 0.5f, 0), Vector3(7, 0.5f, 0)), Variant(int64_t(0)));
	EXPECT_EQ(clearance(Vector3(3, 0.5f, 6), Vector3(7, 0.5f, 6)), Variant(int64_t(1))); // past its end
	EXPECT_EQ(seen.probe_calls, 0);
	// The same through the probe.
	seen.overlap_answer = true;
	seen.probe_answer = probe_floor(Vector3(7, 0.5f, 0), 1);
	EXPECT_EQ(clearance(Vector3(3, 0.5f, 0), Vector3(7, 0.5f, 0)), Variant(int64_t(0)));
	EXPECT_EQ(seen.probe_calls, 1);
}

TEST_F(kernel_route_clearance, an_overlap_above_the_remembered_face_always_probes) {
	// The answer is read by its truth value and not by its type: a nonzero int, a nonempty String
	// and a nonempty Array count as an overlap just as true does.
	for (const Variant &overlapped : { Variant(true), Variant(1), Variant(String("yes")), Variant(array_of({ 0 })) }) {
		seen = {};
		seen.overlap_answer = overlapped;
		// Names face 1 while face 0 is remembered, so the final check can tell a written
		// floor_face from one left alone.
		seen.probe_answer = probe_floor(TARGET, 1);
		remember(0);
		EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(1)));
		EXPECT_EQ(seen.probe_calls, 1);
		ASSERT_EQ(seen.probe_arguments.size(), 3u);
		EXPECT_EQ(seen.probe_arguments[0], Variant(collision));
		EXPECT_EQ(seen.probe_arguments[1], Variant(Vector3(TARGET.x, START.y, TARGET.z)));
		EXPECT_EQ(seen.probe_arguments[2], Variant(RADIUS));
		EXPECT_EQ(floor_face(), Variant(int64_t(1)));
	}
	// A false answer of another type keeps the fast path.
	seen = {};
	seen.overlap_answer = String();
	remember(0);
	EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(1)));
	EXPECT_EQ(seen.probe_calls, 0);
}

TEST_F(kernel_route_clearance, the_fast_path_is_not_taken_for_an_unfit_remembered_face) {
	// The first five faces are turned down without asking has_upper_overlap. The last two rows do
	// ask it, because the face itself fits; their heights, 0.76 and 0.24, are each 0.26 away from
	// the standing height of 0.5 and so still lead to the probe.
	const struct {
		const char *what;
		Variant remembered;
		Vector3 start;
		bool asks_overlap;
	} cases[] = {
		{ "a face beyond the table", int64_t(4), START, false },
		{ "a negative face", int64_t(-1), START, false },
		{ "a face wound the other way", int64_t(2), START, false },
		{ "a wall", int64_t(3), START, false },
		{ "a step leaving the face", int64_t(1), START, false },
		{ "a start too high above the face", int64_t(0), { -10, 0.76f, -10 }, true },
		{ "a start too low above the face", int64_t(0), { -10, 0.24f, -10 }, true },
	};
	for (const auto &c : cases) {
		seen = {};
		// Puts the reported floor one radius below this row's start, for example at 0.26 for a
		// start at 0.76. The answer of the call is not checked, since the rows are only about
		// which callbacks run.
		seen.probe_answer = probe_floor(TARGET, 0, c.start.y - float(RADIUS));
		support->set("floor_face", c.remembered);
		clearance(c.start, Vector3(TARGET.x, c.start.y, TARGET.z));
		EXPECT_EQ(seen.overlap_calls, c.asks_overlap ? 1 : 0) << c.what;
		EXPECT_EQ(seen.probe_calls, 1) << c.what;
	}
	// A missing floor_face property reads as nil, that is face 0.
	Ref<ScriptStub> bare = memnew(ScriptStub);
	// This script has no floor_probe either, so the answer 1 can only come from the fast path on
	// face 0.
	bare->add_method("has_upper_overlap", [this](Object &, const std::vector<Variant> &) {
		seen.overlap_calls++;
		return Variant(false);
	});
	Ref<godot::RefCounted> other = memnew(godot::RefCounted);
	other->set_script(bare);
	seen = {};
	EXPECT_EQ(clearance(Variant(other), Variant(collision), START, TARGET), Variant(int64_t(1)));
	EXPECT_EQ(seen.overlap_calls, 1);
}

TEST_F(kernel_route_clearance, a_step_near_the_remembered_faces_edge_uses_that_face_as_the_probe) {
	// Inside face 0, but within one radius of its diagonal edge: the probe is filled from face 0,
	// floor_probe is not called, floor_face is written, and walking support decides.
	const Vector3 start(-1.0f, 0.5f, -1.2f);
	// The distance to the diagonal x + z = 0 is 0.5 / sqrt(2), about 0.35, and so less than the
	// radius; the start is about 1.56 away from it.
	const Vector3 target(-0.2f, 0.5f, -0.3f);
	remember(0);
	EXPECT_EQ(clearance(start, target), Variant(int64_t(1)));
	EXPECT_EQ(seen.overlap_calls, 1);
	EXPECT_EQ(seen.probe_calls, 0);
	EXPECT_EQ(floor_face(), Variant(int64_t(0)));
}

TEST_F(kernel_route_clearance, the_probes_answer_decides_as_it_says) {
	const Vector3 target = TARGET;
	// A Dictionary is shared by reference, so each row gets a new one and a change made for one
	// row cannot show up in another.
	const auto answer = [&](std::function<void(Dictionary &)> p_change) {
		Dictionary probe = probe_floor(target, 1);
		p_change(probe);
		return probe;
	};
	// A floor_face of 5 afterwards means the call did not write it. The probed index is written
	// before its range is checked: the rows with faces 4 and -7 answer -1 and still leave that
	// index behind. A String "1" is converted to 1.
	const struct {
		const char *what;
		Variant probe;
		int64_t expected;
		Variant floor_face_after;
	} cases[] = {
		{ "no floor", Dictionary(), 0, int64_t(5) },
		{ "an int", int64_t(3), 0, int64_t(5) },
		{ "an Array", array_of({ probe_floor(target, 1) }), 0, int64_t(5) },
		{ "nil", Variant(), 0, int64_t(5) },
		{ "a steep floor", answer([](Dictionary &p) { p["normal"] = Vector3(1, std::nextafter(0.2f, 0.0f), 0); }), 0, int64_t(5) },
		{ "a floor just steep enough", answer([](Dictionary &p) { p["normal"] = Vector3(1, 0.2f, 0); }), 1, int64_t(1) },
		{ "a wall floor", answer([](Dictionary &p) { p["material"] = int64_t(1000); }), 0, int64_t(5) },
		{ "a floor too far below", answer([&](Dictionary &p) { p["position"] = Vector3(target.x, -1.01f, target.z); }), 0, int64_t(5) },
		{ "a floor too far above", answer([&](Dictionary &p) { p["position"] = Vector3(target.x, 1.01f, target.z); }), 0, int64_t(5) },
		{ "a floor 2r below standing height, at the limit", answer([&](Dictionary &p) { p["position"] = Vector3(target.x, -1.0f, target.z); }), 1, int64_t(1) },
		{ "the floor", probe_floor(target, 1), 1, int64_t(1) },
		{ "a face beyond the table", answer([](Dictionary &p) { p["face"] = int64_t(4); }), -1, int64_t(4) },
		{ "a negative face", answer([](Dictionary &p) { p["face"] = int64_t(-7); }), -1, int64_t(-7) },
		{ "a face as a String", answer([](Dictionary &p) { p["face"] = String("1"); }), 1, int64_t(1) },
		{ "no face: face 0", answer([](Dictionary &p) { p.erase("face"); }), 1, int64_t(0) },
	};
	// The height rows compare the standing height, floor plus 0.5, with start.y = 0.5. A floor at
	// -1.0 gives -0.5, exactly 2r = 1.0 away, and passes; floors at -1.01 and 1.01 are 1.01 away
	// and fail. For a normal (1, y, 0) the limit is y = 0.2f itself, and the next float below it
	// is refused.
	for (const auto &c : cases) {
		seen = {};
		seen.overlap_answer = true;
		seen.probe_answer = c.probe;
		// Index 5 is beyond the four faces, so it leads straight to the probe and also marks a
		// floor_face that was not written.
		remember(5);
		EXPECT_EQ(clearance(START, target), Variant(c.expected)) << c.what;
		EXPECT_EQ(floor_face(), c.floor_face_after) << c.what;
	}
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_route_clearance, missing_probe_keys_read_as_nil_and_are_added) {
	Dictionary probe = probe_floor(TARGET, 1);
	probe.erase("normal");
	probe.erase("material");
	seen.overlap_answer = true;
	// The Variant refers to the same Dictionary as the local probe, so a key the kernel adds while
	// reading becomes visible in the checks below.
	seen.probe_answer = probe;
	EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(0))); // a zero normal
	EXPECT_TRUE(probe.has("normal"));
	EXPECT_EQ(probe["normal"], Variant());
	EXPECT_FALSE(probe.has("material")); // never read
}

TEST_F(kernel_route_clearance, a_start_too_high_above_the_probed_face_forgets_the_floor) {
	// The probe reports a floor that fits start.y, but the face it names lies lower under the start.
	const Vector3 start(-10, 1.2f, -10);
	const Vector3 target(-9, 1.2f, -10);
	// A floor at 0.7 gives a standing height of 1.2, equal to start.y, so the probe's own height
	// passes. Face 0 lies at y = 0, where standing height is 0.5, and the start is 0.7 above that.
	seen.probe_answer = probe_floor(target, 0, 0.7f);
	EXPECT_EQ(clearance(start, target), Variant(int64_t(0)));
	EXPECT_EQ(seen.probe_calls, 1);
	// A negative index never fits the fast path, so the next call has to probe for its floor
	// again.
	EXPECT_EQ(floor_face(), Variant(int64_t(-1)));
}

TEST_F(kernel_route_clearance, a_target_off_the_floor_needs_walking_support) {
	// The probe names face 0 for a target beyond the floor's edge: walking support fails.
	const Vector3 target(-19.9f, 0.5f, -10);
	seen.overlap_answer = true;
	seen.probe_answer = probe_floor(target, 0);
	// The target is 0.1 from the edge x = -20, less than the radius of 0.5, while the supported
	// target at x = -19 keeps a full unit. A failure of walking support leaves the probed face in
	// floor_face and does not replace it with -1.
	EXPECT_EQ(clearance(Vector3(-19, 0.5f, -10), target), Variant(int64_t(0)));
	EXPECT_EQ(floor_face(), Variant(int64_t(0)));
	// Within the floor but near its edge: supported.
	seen.probe_answer = probe_floor(Vector3(-19, 0.5f, -10), 0);
	EXPECT_EQ(clearance(Vector3(-18, 0.5f, -10), Vector3(-19, 0.5f, -10)), Variant(int64_t(1)));
}

TEST_F(kernel_route_clearance, a_probe_declared_with_other_parameters_answers_nil) {
	Ref<ScriptStub> narrow = memnew(ScriptStub);
	int runs = 0;
	// A negative face sends the call to the probe at once, so this script can do without
	// has_upper_overlap.
	narrow->add_property("floor_face", int64_t(-1));
	narrow->add_method("floor_probe", [&](Object &, const std::vector<Variant> &) {
		runs++;
		return Variant(probe_floor(TARGET, 1));
	}, 2);
	Ref<godot::RefCounted> other = memnew(godot::RefCounted);
	other->set_script(narrow);
	// The nil that comes back for the mismatched call is read as no floor, hence 0 and not a
	// refusal, and floor_face keeps its old value.
	EXPECT_EQ(clearance(Variant(other), Variant(collision), START, TARGET), Variant(int64_t(0)));
	EXPECT_EQ(runs, 0);
	EXPECT_EQ(other->get("floor_face"), Variant(int64_t(-1)));
	EXPECT_TRUE(log.empty());
}

// Callbacks that pull the ground from under the call.
class kernel_route_clearance_hostile : public kernel_route_clearance {
protected:
	// The base SetUp has to come first, since it gives the shared script its property and methods.
	// The nodes use that same script, so their callbacks count into seen as well.
	void SetUp() override {
		kernel_route_clearance::SetUp();
		node_support = memnew(godot::Node);
		node_collision = memnew(godot::Node);
		node_support->set_script(script);
	}
	void TearDown() override {
		// A callback may already have freed the node and left the pointer dangling, so the id
		// decides whether there is still something to delete.
		if (godot::ObjectDB::get_instance(support_id) != nullptr) {
			memdelete(node_support);
		}
		if (godot::ObjectDB::get_instance(collision_id) != nullptr) {
			memdelete(node_collision);
		}
	}

	Variant clearance_of_nodes(Vector3 p_start, Vector3 p_target) {
		// The ids are taken before the call, because afterwards the pointers may no longer be
		// usable. They are taken anew for each call since the test replaces freed nodes.
		support_id = node_support->get_instance_id();
		collision_id = node_collision->get_instance_id();
		return clearance(Variant(node_support), Variant(node_collision), p_start, p_target);
	}

	godot::Node *node_support = nullptr;
	godot::Node *node_collision = nullptr;
	uint64_t support_id = 0;
	uint64_t collision_id = 0;
};

TEST_F(kernel_route_clearance_hostile, a_callback_that_frees_support_or_collision_gets_a_refusal) {
	// The overlap answer stays false here, so with a living support this step would be answered 1
	// by the fast path; the refusal comes from the freed object alone.
	seen.during_overlap = [&](Object &p_self) { memdelete(&p_self); };
	EXPECT_EQ(clearance_of_nodes(START, TARGET), Variant(int64_t(-1)));
	EXPECT_EQ(seen.probe_calls, 0);

	node_support = memnew(godot::Node);
	node_support->set_script(script);
	seen = {};
	seen.overlap_answer = true;
	seen.during_overlap = [&](Object &) { memdelete(node_collision); };
	EXPECT_EQ(clearance_of_nodes(START, TARGET), Variant(int64_t(-1)));
	EXPECT_EQ(seen.probe_calls, 0); // the freed collision object is not handed on

	node_collision = memnew(godot::Node);
	seen = {};
	seen.overlap_answer = true;
	seen.probe_answer = probe_floor(TARGET, 1);
	seen.during_probe = [&](Object &p_self) { memdelete(&p_self); };
	EXPECT_EQ(clearance_of_nodes(START, TARGET), Variant(int64_t(-1)));
}

TEST_F(kernel_route_clearance, a_callback_that_loads_new_faces_gets_a_refusal) {
	// The new table holds one face, so index 0 now names another face than the one the call
	// started with.
	seen.during_overlap = [&](Object &) { Engine::call(kernel, "configure", array_of({ kernel_test::face_dictionary(faces[1]) })); };
	EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(-1)));
	EXPECT_EQ(floor_face(), Variant(int64_t(0)));

	// Loads the four faces and their index again, since the callback above replaced the table.
	SetUp();
	seen.overlap_answer = true;
	seen.probe_answer = probe_floor(TARGET, 1);
	seen.during_probe = [&](Object &) { Engine::call(kernel, "configure", Array()); };
	EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(-1)));
	EXPECT_EQ(floor_face(), Variant(int64_t(0)));
	EXPECT_TRUE(log.empty());
}

TEST_F(kernel_route_clearance, callbacks_may_query_the_kernel_and_print) {
	seen.overlap_answer = true;
	seen.probe_answer = probe_floor(TARGET, 1);
	seen.during_overlap = [&](Object &) {
		EXPECT_EQ(Engine::call(kernel, "planar_walking_support_indexed", START, TARGET, RADIUS), Variant(int64_t(1)));
		// Face 3 stands at x = 5, outside the box that ends at x = 1, and is still returned:
		// candidates are collected by 8-unit cells, not by exact overlap.
		EXPECT_EQ(Engine::call(kernel, "candidates", Vector3(-1, -1, -1), Vector3(1, 1, 1)), Variant(array_of({ 0, 1, 2, 3 })));
	};
	seen.during_probe = [&](Object &p_self) {
		// The script changes floor_face while the kernel waits for the probe; the answer still
		// follows the face in the probe.
		p_self.set("floor_face", int64_t(9));
		ERR_PRINT("the script complains");
	};
	EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(1)));
	// A nested clearance from inside a callback answers on its own.
	seen = {};
	seen.overlap_answer = true;
	seen.probe_answer = probe_floor(TARGET, 1);
	bool nested = false;
	seen.during_probe = [&](Object &) {
		if (!nested) {
			// Set before the nested call, because that call probes too and enters this hook again;
			// otherwise the recursion would not end.
			nested = true;
			EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(1)));
		}
	};
	EXPECT_EQ(clearance(START, TARGET), Variant(int64_t(1)));
	// The one entry comes from the first half. Resetting seen removed the hook that prints, so the
	// nested calls add nothing.
	EXPECT_EQ(log.count(), 1u);
	EXPECT_TRUE(log.contains("the script complains"));
}

} // namespace
