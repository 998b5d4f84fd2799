// Glow geometry: validation before any mark, the view test and its marks, alpha, atlas cells and
// camera-facing vertices, checked vertex by vertex.

#include "glow_geometry.hpp"
#include "material_binding.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/packed_color_array.hpp>
#include <godot_cpp/variant/packed_vector2_array.hpp>
#include <godot_cpp/variant/packed_vector3_array.hpp>

#include <cmath>
#include <functional>
#include <limits>

using namespace godot;
using namespace materials_test;

namespace {

constexpr float INF_F = std::numeric_limits<float>::infinity();
// Position and size, so the box spans -100 to 100 on each axis. Sprites at the origin are well
// inside it.
const AABB FRUSTUM(Vector3(-100, -100, -100), Vector3(200, 200, 200));

// The quad's corners in vertex order.
constexpr float CORNERS[6][2] = { { -1, 1 }, { 1, 1 }, { 1, -1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } };

// The parameters are Variants so that the refusal tests can pass a String, nil or infinity through
// the same helper.
Dictionary glow_definition(const Variant &p_size = 2, const Variant &p_frames = 4, const Variant &p_fade = 1) {
	Dictionary definition;
	definition[String("SIZE")] = p_size;
	definition[String("FRAMES")] = p_frames;
	definition[String("FADE_SPEED")] = p_fade;
	return definition;
}

// Returns null once the node has been freed, as a WeakRef does not keep its object alive.
Node3D *target_of(const Dictionary &p_item) {
	return Object::cast_to<Node3D>(Ref<WeakRef>(p_item[String("binding")])->get_ref().get_validated_object());
}

class MaterialsGlowGeometryTest : public testing::Test {
protected:
	void SetUp() override { stand_in::clear_engine_messages(); }
	void TearDown() override { expect_no_engine_messages(); }

public:
	Node3D *add_target() {
		Node3D *node = memnew(Node3D);
		scene.root()->add_child(node);
		return node;
	}

	// The returned Dictionary is the same object as the one in items. Tests spoil an item through
	// it before a call and read the opacity mark from it afterwards.
	Dictionary add_item(const Vector3 &p_position = Vector3(), const Variant &p_frame = 0, const Variant &p_opacity = 255, const Variant &p_scale = 1, const Variant &p_rotation = 0) {
		Ref<WeakRef> weak = memnew(WeakRef);
		weak->set_obj(add_target());
		Dictionary item;
		item[String("binding")] = weak;
		item[String("position")] = p_position;
		item[String("scale")] = p_scale;
		item[String("rotation")] = p_rotation;
		item[String("frame")] = p_frame;
		item[String("opacity")] = p_opacity;
		items.append(item);
		return item;
	}

	Dictionary item_at(int64_t p_index) const { return items[p_index]; }

	// A nil result is a refusal. An accepted call returns an Array, even when no sprite is drawn.
	Variant build(const Dictionary &p_definition = glow_definition()) { return binding->build_glow_geometry(items, p_definition, frustum, camera_basis, alpha_fade); }

	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	Array items;
	AABB frustum = FRUSTUM;
	Basis camera_basis;
	bool alpha_fade = false;
};

Array all_nil() {
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	return arrays;
}

// Expects an accepted result, whose vertex slot is nil when nothing was drawn.
int64_t vertex_count(const Variant &p_result) {
	const Array arrays = p_result;
	return arrays[Mesh::ARRAY_VERTEX].get_type() == Variant::NIL ? 0 : PackedVector3Array(arrays[Mesh::ARRAY_VERTEX]).size();
}

TEST_F(MaterialsGlowGeometryTest, NothingDrawnIsThirteenNils) {
	EXPECT_EQ(build(), Variant(all_nil()));
	Dictionary hidden = add_item();
	target_of(hidden)->hide();
	// Under fading an opacity of 0.4 rounds to 0, so the sprite is skipped. Its opacity is not
	// overwritten, unlike that of a sprite outside the view.
	Dictionary faded = add_item(Vector3(), 0, 0.4);
	alpha_fade = true;
	EXPECT_EQ(build(), Variant(all_nil()));
	EXPECT_EQ(faded[String("opacity")], Variant(0.4));
}

TEST_F(MaterialsGlowGeometryTest, ARefusedCallMarksNothing) {
	// Comes before the spoiled item and lies far outside the view. Code that marked sprites while
	// still validating would already have changed its opacity by the time it met the bad one.
	const Dictionary culled = add_item(Vector3(1000, 0, 0));
	add_item();
	using Spoil = std::function<void(MaterialsGlowGeometryTest &)>;
	struct Case {
		const char *name;
		Spoil spoil;
	};
	const auto item_value = [](const char *p_key, const Variant &p_value) -> Spoil {
		// Captures a copy of the value, because the temporaries in the table below are gone by the
		// time the closure runs.
		return [p_key, p_value](MaterialsGlowGeometryTest &p_test) { p_test.item_at(1)[String(p_key)] = p_value; };
	};
	const Case cases[] = {
		{ "an item that is not a Dictionary", [](auto &p_test) { p_test.items[1] = 3; } },
		{ "binding a Node", [](auto &p_test) { p_test.item_at(1)[String("binding")] = p_test.add_target(); } },
		{ "binding missing", [](auto &p_test) { p_test.item_at(1).erase(String("binding")); } },
		{ "a scripted WeakRef", [](auto &p_test) { attach_script(p_test.item_at(1)[String("binding")].get_validated_object()); } },
		{ "a scripted target", [](auto &p_test) { attach_script(target_of(p_test.item_at(1))); } },
		{ "position a Vector3i", item_value("position", Vector3i()) },
		{ "position not finite", item_value("position", Vector3(0, INF_F, 0)) },
		{ "scale a String", item_value("scale", String("1")) },
		{ "rotation not a number", item_value("rotation", std::numeric_limits<double>::quiet_NaN()) },
		{ "frame beyond 1e12", item_value("frame", -1.000001e12) },
		{ "opacity a bool", item_value("opacity", true) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Drops the item spoiled by the previous row and keeps the culled one, so each row starts
		// with a single fault.
		items.resize(1);
		add_item();
		c.spoil(*this);
		EXPECT_EQ(build(), Variant());
		EXPECT_EQ(culled[String("opacity")], Variant(255));
	}

	items.resize(1);
	add_item();
	for (const Dictionary &definition : { glow_definition(String("2")), glow_definition(2, 1e9 + 1), glow_definition(2, 4, INFINITY), glow_definition(2, Variant()) }) {
		EXPECT_EQ(build(definition), Variant());
	}
	EXPECT_EQ(culled[String("opacity")], Variant(255));
	// The limit itself is accepted. This is the first call to get past validation, so the culled
	// sprite receives its mark of -1 here.
	EXPECT_EQ(vertex_count(build(glow_definition(2, 1e9))), 6);
	EXPECT_EQ(culled[String("opacity")], Variant(int64_t(-1)));
}

TEST_F(MaterialsGlowGeometryTest, GoneTargetsAreDropped) {
	Dictionary gone = add_item();
	// Frees the node outright, leaving the WeakRef in the item with nothing to return.
	memdelete(target_of(gone));
	Dictionary not_3d = add_item();
	Node *plain = memnew(Node);
	scene.root()->add_child(plain);
	Ref<WeakRef>(not_3d[String("binding")])->set_obj(plain);
	// A String would refuse the whole call if the target were alive. A gone target has to be
	// dropped before its other values are checked.
	gone[String("scale")] = String("never read");
	add_item();
	EXPECT_EQ(vertex_count(build()), 6);
}

TEST_F(MaterialsGlowGeometryTest, ViewTestMarksCulledSprites) {
	// Contact without overlap counts as outside: 12 - 2 = 10 and -2 + 2 = 0 merely touch the box,
	// while 11.5 - 2 = 9.5 overlaps it. Scale 2 doubles the reach to 4, bringing the sprite at z =
	// -3 up to 1. With a reach of 2 it would be culled.
	frustum = AABB(Vector3(0, 0, 0), Vector3(10, 10, 10));
	// SIZE 2 and scale 1: the sprite box reaches 2 from its centre.
	const Dictionary touching = add_item(Vector3(12, 5, 5), 0, 200.5);
	const Dictionary inside = add_item(Vector3(11.5f, 5, 5));
	const Dictionary below = add_item(Vector3(5, -2, 5));
	const Dictionary scaled = add_item(Vector3(5, 5, -3), 0, 255, 2); // reaches 4
	EXPECT_EQ(vertex_count(build()), 12);
	// The mark replaces the fractional 200.5 with an int, so the earlier opacity is lost.
	EXPECT_EQ(touching[String("opacity")], Variant(int64_t(-1)));
	EXPECT_EQ(below[String("opacity")], Variant(int64_t(-1)));
	EXPECT_EQ(inside[String("opacity")], Variant(255));
	EXPECT_EQ(scaled[String("opacity")], Variant(255));
}

TEST_F(MaterialsGlowGeometryTest, AlphaFromTheOpacity) {
	struct Case {
		Variant opacity;
		bool fade;
		double fade_speed;
		float alpha;
	};
	// Opacity is rounded before the division, 127.5 to 128, and limited to 255. Fading needs both
	// the flag and a nonzero speed. A negative speed counts too, giving 51 / 255 = 0.2. Without
	// fading even an opacity of 0.4 is drawn at full alpha.
	const Case cases[] = {
		{ 127.5, true, 1, float(128.0 / 255.0) },
		{ 300, true, 1, 1.0f },
		{ 0.4, true, 0, 1.0f }, // no fade speed: full alpha
		{ 0.4, false, 1, 1.0f },
		{ 51, true, -2, float(51.0 / 255.0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(double(c.opacity));
		items.clear();
		add_item(Vector3(), 0, c.opacity);
		alpha_fade = c.fade;
		const Array arrays = build(glow_definition(2, 4, c.fade_speed));
		const PackedColorArray colours = arrays[Mesh::ARRAY_COLOR];
		ASSERT_EQ(colours.size(), 6);
		for (int k = 0; k < 6; k++) {
			EXPECT_EQ(colours[k], Color(1, 1, 1, c.alpha));
		}
	}
}

TEST_F(MaterialsGlowGeometryTest, AtlasCells) {
	struct Case {
		const char *name;
		Variant frames;
		Variant frame;
		float u0, v0, u2, v2; // corners c0 and c2
	};
	// Frame 5.4 rounds to 5, which is column 5 % 4 = 1 and row 5 / 4 = 1, each cell being 0.25
	// wide. For negative frames the column keeps the sign of the remainder while the row rounds
	// down: -2 gives column -2 and row -1. Halves round upwards, so -2.5 becomes -2.
	const Case cases[] = {
		{ "4 cells, frame 5.4: column 1, row 1", 4, 5.4, 0.25f, 0.25f, 0.5f, 0.5f },
		{ "4 cells, frame -1: column -1, row -1", 4, -1, -0.25f, -0.25f, 0.0f, 0.0f },
		{ "4 cells, frame 2.5 rounds up to 3", 4, 2.5, 0.75f, 0.0f, 1.0f, 0.25f },
		{ "4 cells, frame -2.5 rounds up to -2", 4, -2.5, -0.5f, -0.25f, -0.25f, 0.0f },
		{ "FRAMES 0 acts as 1", 0, 0, 0.0f, 0.0f, 1.0f, 1.0f },
		{ "FRAMES 1, frame 2: row 2", 1, 2, 0.0f, 2.0f, 1.0f, 3.0f },
		{ "FRAMES -3 acts as 1", -3, 2, 0.0f, 2.0f, 1.0f, 3.0f },
		{ "FRAMES 0.5 acts as 1", 0.5, 1, 0.0f, 1.0f, 1.0f, 2.0f },
		// A fractional count is not rounded: rows divide by 2.5, columns by its whole part 2.
		{ "FRAMES 2.5, frame 3", 2.5, 3, 0.4f, 0.4f, 0.8f, 0.8f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		items.clear();
		add_item(Vector3(), c.frame);
		const Array arrays = build(glow_definition(2, c.frames));
		const PackedVector2Array uvs = arrays[Mesh::ARRAY_TEX_UV];
		ASSERT_EQ(uvs.size(), 6);
		EXPECT_EQ(uvs[0], Vector2(c.u0, c.v0));
		EXPECT_EQ(uvs[2], Vector2(c.u2, c.v2));
		// The second triangle starts again from corners c0 and c2, so its first two vertices have
		// to repeat their coordinates.
		EXPECT_EQ(uvs[3], uvs[0]);
		EXPECT_EQ(uvs[4], uvs[2]);
	}
}

TEST_F(MaterialsGlowGeometryTest, VerticesFaceTheCamera) {
	// Identity camera, no rotation: the quad lies in the xy plane around the sprite.
	add_item(Vector3(), 0, 255, 1, 0);
	Array arrays = build();
	PackedVector3Array vertices = arrays[Mesh::ARRAY_VERTEX];
	ASSERT_EQ(vertices.size(), 6);
	for (int k = 0; k < 6; k++) {
		// SIZE 2 is halved, so the corners lie 1 from the centre. The view test uses a larger
		// reach of 2.
		EXPECT_EQ(vertices[k], Vector3(CORNERS[k][0], CORNERS[k][1], 0));
	}
	EXPECT_EQ(arrays.size(), Mesh::ARRAY_MAX);
	// Slots that are not filled have to stay nil and not hold empty arrays.
	for (int slot = 0; slot < Mesh::ARRAY_MAX; slot++) {
		if (slot != Mesh::ARRAY_VERTEX && slot != Mesh::ARRAY_COLOR && slot != Mesh::ARRAY_TEX_UV) {
			EXPECT_EQ(arrays[slot].get_type(), Variant::NIL) << slot;
		}
	}

	// A turned camera, a rotated and scaled sprite away from the origin, computed here from the
	// engine's formulas: B = camera × rotation about -z, vertex = p + ((SIZE·(B·c))·0.5)·scale.
	items.clear();
	const Vector3 position(3, -1, 2);
	const double rotation = 30.0;
	const double scale = 1.5;
	add_item(position, 0, 255, scale, rotation);
	// A quarter turn about y: the sprite's x axis points along world -z and its z axis along world
	// x. Mixing up rows and columns would change the result.
	camera_basis = Basis(0, 0, 1, 0, 1, 0, -1, 0, 0);
	arrays = build(glow_definition(3));
	vertices = arrays[Mesh::ARRAY_VERTEX];
	ASSERT_EQ(vertices.size(), 6);
	// The angle is narrowed to float first, and the sine and cosine are taken in double and
	// narrowed afterwards. The vertices are compared exactly, so these roundings have to happen in
	// this order.
	const float angle = float(rotation * (3.14159265358979323846 / 180.0));
	const float c = float(std::cos(double(angle)));
	const float s = float(std::sin(double(angle)));
	// Rotation about (0, 0, -1): [[c, s, 0], [-s, c, 0], [0, 0, 1]].
	const float turn[3][3] = { { c, s, 0 }, { -s, c, 0 }, { 0, 0, 1 } };
	for (int k = 0; k < 6; k++) {
		SCOPED_TRACE(k);
		const float corner[3] = { CORNERS[k][0], CORNERS[k][1], 0 };
		Vector3 expected;
		for (int i = 0; i < 3; i++) {
			float b[3];
			for (int j = 0; j < 3; j++) {
				// Row i of camera × turn. The brackets fix the order of the float additions, which
				// affects the last bit.
				b[j] = (turn[0][j] * camera_basis.rows[i][0] + turn[1][j] * camera_basis.rows[i][1]) + turn[2][j] * camera_basis.rows[i][2];
			}
			const float w = (b[0] * corner[0] + b[1] * corner[1]) + b[2] * corner[2];
			// For the first corner (-1, 1) on the y axis, w is 0.5 + 0.866 = 1.366, so y becomes
			// -1 + 3 * 1.366 * 0.5 * 1.5, about 2.074.
			expected[i] = position[i] + ((3.0f * w) * 0.5f) * float(scale);
		}
		EXPECT_EQ(vertices[k], expected);
	}
}

TEST(MaterialsGlowBasisTest, AxisAngleMatchesTheEngineFormulaWithCorrectlyRoundedSines) {
	// Covers no rotation, both directions and an angle of many full turns, where a sine evaluated
	// in single precision could round differently.
	for (float angle : { 0.0f, 0.5f, -1.25f, 3.0f, 100.0f }) {
		SCOPED_TRACE(angle);
		const Basis basis = ostrel::axis_angle_basis(Vector3(0, 0, -1), angle);
		const float c = float(std::cos(double(angle)));
		const float s = float(std::sin(double(angle)));
		EXPECT_EQ(basis, Basis(c, s, 0, -s, c, 0, 0, 0, 1));
	}
}

} // namespace
