// The culling tests every projection pass shares, and prop_onscreen over small scenes.

#include "material_binding.hpp"
#include "projection_culling.hpp"
#include "scene_fixture.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace godot;
using namespace materials_test;
using ostrel::box_outside_planes;
using ostrel::PlaneList;
using ostrel::torch_falloff;
using ostrel::world_culling_box;

namespace {

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// The six faces of the cube [-10, 10]³, normals outward.
std::vector<Plane> cube_planes() {
	return {
		Plane(Vector3(1, 0, 0), 10),
		Plane(Vector3(-1, 0, 0), 10),
		Plane(Vector3(0, 1, 0), 10),
		Plane(Vector3(0, -1, 0), 10),
		Plane(Vector3(0, 0, 1), 10),
		Plane(Vector3(0, 0, -1), 10),
	};
}

Array plane_array(const std::vector<Plane> &p_planes) {
	Array array;
	for (const Plane &plane : p_planes) {
		array.append(plane);
	}
	return array;
}

// Whether the box lies wholly outside some plane, from its eight corners in double precision: the
// box is outside a plane when every corner is over it.
bool outside_by_corners(const AABB &p_box, const std::vector<Plane> &p_planes) {
	for (const Plane &plane : p_planes) {
		bool all_over = true;
		for (int corner = 0; corner < 8; corner++) {
			const Vector3 c = p_box.get_endpoint(corner);
			const double s = double(plane.normal.x) * c.x + double(plane.normal.y) * c.y + double(plane.normal.z) * c.z - double(plane.d);
			all_over = all_over && s > 0.0;
		}
		if (all_over) {
			return true;
		}
	}
	return false;
}

TEST(MaterialsCullingTest, BoxOutsidePlanes) {
	struct Case {
		const char *name;
		AABB box;
		std::vector<Plane> planes;
		bool outside;
	};
	const Case cases[] = {
		{ "inside the cube", AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), cube_planes(), false },
		{ "empty list", AABB(Vector3(100, 100, 100), Vector3(1, 1, 1)), {}, false },
		{ "touching the +x face from outside", AABB(Vector3(10, 0, 0), Vector3(1, 1, 1)), cube_planes(), false },
		{ "touching the -z face from outside", AABB(Vector3(0, 0, -11), Vector3(1, 1, 1)), cube_planes(), false },
		{ "just beyond the +x face", AABB(Vector3(10.000001f, 0, 0), Vector3(1, 1, 1)), cube_planes(), true },
		{ "behind only the -y face", AABB(Vector3(0, -12, 0), Vector3(1, 1, 1)), cube_planes(), true },
		{ "straddling a face", AABB(Vector3(9, 0, 0), Vector3(2, 1, 1)), cube_planes(), false },
		{ "outside two faces at once", AABB(Vector3(11, 11, 0), Vector3(1, 1, 1)), cube_planes(), true },
		{ "a NaN corner component", AABB(Vector3(NAN_F, 20, 0), Vector3(1, 1, 1)), cube_planes(), false },
		{ "a NaN plane before a plane that cuts", AABB(Vector3(20, 0, 0), Vector3(1, 1, 1)), { Plane(Vector3(NAN_F, 0, 0), 0), Plane(Vector3(1, 0, 0), 10) }, true },
		{ "an oblique plane", AABB(Vector3(4, 4, 0), Vector3(1, 1, 1)), { Plane(Vector3(0.70710677f, 0.70710677f, 0), 5) }, true },
		{ "an oblique plane short of the box", AABB(Vector3(2, 2, 0), Vector3(1, 1, 1)), { Plane(Vector3(0.70710677f, 0.70710677f, 0), 5) }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(box_outside_planes(c.box, c.planes), c.outside);
		if (c.box.is_finite()) {
			EXPECT_EQ(outside_by_corners(c.box, c.planes), c.outside);
		}
	}
}

TEST(MaterialsCullingTest, PlaneListKeepsTheLeadingPlanes) {
	Array list = plane_array({ Plane(Vector3(1, 0, 0), 10) });
	list.append(String("not a plane"));
	list.append(Plane(Vector3(-1, 0, 0), 10));
	PlaneList planes;
	planes.read(list);
	EXPECT_FALSE(planes.is_complete());
	ASSERT_EQ(planes.planes().size(), 1u);
	EXPECT_FALSE(ostrel::is_plane_list(list));

	using Verdict = PlaneList::Verdict;
	EXPECT_EQ(planes.test(AABB(Vector3(20, 0, 0), Vector3(1, 1, 1))), Verdict::OUTSIDE);
	// Beyond the unread -x face, but only the element before it could be read.
	EXPECT_EQ(planes.test(AABB(Vector3(-20, 0, 0), Vector3(1, 1, 1))), Verdict::UNREADABLE);

	planes.read(plane_array(cube_planes()));
	EXPECT_TRUE(planes.is_complete());
	EXPECT_EQ(planes.test(AABB(Vector3(-20, 0, 0), Vector3(1, 1, 1))), Verdict::OUTSIDE);
	EXPECT_EQ(planes.test(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1))), Verdict::INSIDE);
	planes.read(Array());
	EXPECT_TRUE(planes.is_complete());
	EXPECT_TRUE(planes.planes().empty());
}

// The axis-aligned box around the eight transformed corners, each corner transformed in double.
AABB box_around_corners(const Transform3D &p_transform, const AABB &p_local) {
	double lo[3] = { INFINITY, INFINITY, INFINITY };
	double hi[3] = { -INFINITY, -INFINITY, -INFINITY };
	for (int corner = 0; corner < 8; corner++) {
		const Vector3 c = p_local.get_endpoint(corner);
		for (int i = 0; i < 3; i++) {
			const Vector3 &row = p_transform.basis.rows[i];
			const double w = double(row.x) * c.x + double(row.y) * c.y + double(row.z) * c.z + p_transform.origin[i];
			lo[i] = std::min(lo[i], w);
			hi[i] = std::max(hi[i], w);
		}
	}
	return AABB(Vector3(float(lo[0]), float(lo[1]), float(lo[2])), Vector3(float(hi[0] - lo[0]), float(hi[1] - lo[1]), float(hi[2] - lo[2])));
}

TEST(MaterialsCullingTest, WorldCullingBoxEnclosesTheTransformedCorners) {
	const AABB unit(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	struct Case {
		const char *name;
		Transform3D transform;
		AABB local;
	};
	const Case cases[] = {
		{ "identity", Transform3D(), unit },
		{ "moved", Transform3D(Basis(), Vector3(5, -3, 2)), unit },
		{ "quarter turn about y, scaled", Transform3D(Basis(0, 0, 2, 0, 1, 0, -2, 0, 0), Vector3(1, 2, 3)), AABB(Vector3(0, 0, 0), Vector3(4, 1, 2)) },
		{ "mirrored", Transform3D(Basis(-1, 0, 0, 0, 1, 0, 0, 0, -3), Vector3()), AABB(Vector3(1, 2, 3), Vector3(1, 1, 1)) },
		// An eighth turn about z: the world box grows to hold the rotated square.
		{ "eighth turn about z", Transform3D(Basis(0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0, 0, 1), Vector3()), unit },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const AABB box = world_culling_box(c.transform, c.local);
		EXPECT_EQ(box, box_around_corners(c.transform, c.local));
		// It is the engine's transform of a box, bit for bit.
		EXPECT_EQ(box, c.transform.xform(c.local));
	}
}

TEST(MaterialsCullingTest, TorchFalloff) {
	const Vector3 focus(3, 7, -2);
	struct Case {
		const char *name;
		Vector3 position;
		double radius;
		float v;
	};
	const Case cases[] = {
		{ "at the focus", focus, 8.0, 1.0f },
		{ "straight above the focus", Vector3(3, 100, -2), 8.0, 1.0f },
		{ "half the radius away in x", Vector3(7, 7, -2), 8.0, 0.75f },
		{ "half the radius away in z, lower", Vector3(3, -50, 2), 8.0, 0.75f },
		{ "at the radius", Vector3(3, 7, 6), 8.0, 0.0f },
		{ "beyond the radius", Vector3(300, 7, 6), 8.0, 0.0f },
		{ "a NaN position counts as the radius", Vector3(NAN_F, 0, 0), 8.0, 0.0f },
		{ "3-4-5 triangle at radius 10", Vector3(6, 0, 2), 10.0, 0.75f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(torch_falloff(c.position, focus, c.radius), c.v);
	}
	// Between the marks: the quotient is rounded to single precision before it is squared.
	const double radius = 3.0;
	const float q = float(1.0 / radius);
	EXPECT_EQ(torch_falloff(Vector3(4, 0, -2), focus, radius), 1.0f - q * q);
}

class MaterialsPropOnscreenTest : public testing::Test {
protected:
	void SetUp() override { stand_in::clear_engine_messages(); }
	void TearDown() override { expect_no_engine_messages(); }

	Node3D *add_prop(const Vector3 &p_origin, const Basis &p_basis = Basis()) {
		Node3D *node = memnew(Node3D);
		scene.root()->add_child(node);
		node->set_global_transform(Transform3D(p_basis, p_origin));
		return node;
	}

	Variant onscreen(Node3D *p_node, const Array &p_planes) { return binding->prop_onscreen(p_node, p_planes); }

	stand_in::TestSceneTree scene;
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
	const Array cube = plane_array(cube_planes());
};

TEST_F(MaterialsPropOnscreenTest, AnswersForVisibleNodes) {
	// Without culling-bounds metadata a node is culled with the box (-1, -1, -1)..(1, 1, 1).
	EXPECT_EQ(onscreen(add_prop(Vector3(10.5f, 0, 0)), cube), Variant(true));
	EXPECT_EQ(onscreen(add_prop(Vector3(11, 0, 0)), cube), Variant(true)); // touches the face
	EXPECT_EQ(onscreen(add_prop(Vector3(11.5f, 0, 0)), cube), Variant(false));
	EXPECT_EQ(onscreen(add_prop(Vector3(500, 0, 0)), Array()), Variant(true));

	// The first of the three names wins.
	Node3D *bounded = add_prop(Vector3(20, 0, 0));
	bounded->set_meta("mirn_bounds", AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(onscreen(bounded, cube), Variant(false));
	bounded->set_meta("mirn_character_culling_bounds", AABB(Vector3(-15, 0, 0), Vector3(1, 1, 1)));
	EXPECT_EQ(onscreen(bounded, cube), Variant(true));
	bounded->set_meta("mirn_prop_culling_bounds", AABB(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	EXPECT_EQ(onscreen(bounded, cube), Variant(false));

	// A rotated node is tested with its enlarged axis-aligned world box: the unit box turned by an
	// eighth about y reaches sqrt(2) from its centre, so at x = 11.2 it still touches the cube.
	const float h = 0.70710677f;
	EXPECT_EQ(onscreen(add_prop(Vector3(11.2f, 0, 0), Basis(h, 0, h, 0, 1, 0, -h, 0, h)), cube), Variant(true));
	EXPECT_EQ(onscreen(add_prop(Vector3(11.2f, 0, 0)), cube), Variant(false));

	// The global transform is the node's: a parent's offset counts.
	Node3D *parent = add_prop(Vector3(30, 0, 0));
	Node3D *child = memnew(Node3D);
	parent->add_child(child);
	EXPECT_EQ(onscreen(child, cube), Variant(false));
}

TEST_F(MaterialsPropOnscreenTest, RefusalsAndInvisibleNodes) {
	Node3D *node = add_prop(Vector3());
	Array with_text = cube.duplicate();
	with_text.append(String("plane"));

	EXPECT_EQ(onscreen(nullptr, cube), Variant());
	EXPECT_EQ(onscreen(node, with_text), Variant());

	node->set_meta("mirn_prop_culling_bounds", String("box"));
	node->set_meta("mirn_bounds", AABB(Vector3(), Vector3(1, 1, 1)));
	EXPECT_EQ(onscreen(node, cube), Variant());

	// An invisible node is an answer, whatever its bounds; the plane list is still checked first.
	node->hide();
	EXPECT_EQ(onscreen(node, cube), Variant(false));
	EXPECT_EQ(onscreen(node, with_text), Variant());
	node->show();
	Node3D *hidden_parent = add_prop(Vector3());
	Node3D *child = memnew(Node3D);
	hidden_parent->add_child(child);
	hidden_parent->hide();
	EXPECT_EQ(onscreen(child, cube), Variant(false));

	Node3D *scripted = add_prop(Vector3());
	attach_script(scripted);
	EXPECT_EQ(onscreen(scripted, cube), Variant());

	// A visible node outside the scene tree is drawn nowhere; its transform is not read.
	MeshInstance3D *loose = memnew(MeshInstance3D);
	EXPECT_EQ(onscreen(loose, Array()), Variant(false));
	EXPECT_EQ(onscreen(loose, with_text), Variant());
	memdelete(loose);
}

} // namespace
