// The stand-in's resource classes: meshes with surfaces and shader material parameters.

#include <godot_cpp/classes/array_mesh.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/classes/skin.hpp>
#include <godot_cpp/classes/texture2d.hpp>
#include <godot_cpp/core/memory.hpp>
#include <stand_in/engine_log.hpp>

#include <gtest/gtest.h>

using namespace godot;

namespace {

class ResourceClassesTest : public testing::Test {
protected:
	void SetUp() override { stand_in::clear_engine_messages(); }
};

TEST_F(ResourceClassesTest, ArrayMeshCountsSurfacesAndKeepsTheirMaterials) {
	const Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	Array arrays;
	// The entries stay nil: for the surface to be accepted here, the array only needs the right
	// length.
	arrays.resize(Mesh::ARRAY_MAX);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	EXPECT_EQ(mesh->get_surface_count(), 2);
	EXPECT_TRUE(mesh->surface_get_material(1).is_null());

	const Ref<ShaderMaterial> material = memnew(ShaderMaterial);
	mesh->surface_set_material(1, material);
	EXPECT_EQ(mesh->surface_get_material(1), material);
	EXPECT_EQ(stand_in::engine_message_count(), 0u);

	// Out of range, and arrays of the wrong length, are engine errors.
	EXPECT_TRUE(mesh->surface_get_material(2).is_null());
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, Array());
	EXPECT_EQ(mesh->get_surface_count(), 2);
	// One message comes from asking for surface 2 of a mesh with surfaces 0 and 1, the other from
	// the empty array, which adds no surface.
	EXPECT_EQ(stand_in::engine_message_count(), 2u);
}

TEST_F(ResourceClassesTest, ResourceIdsAreMarkedRefCounted) {
	const Ref<ArrayMesh> mesh = memnew(ArrayMesh);
	// The mark is part of the id itself, so it can be read without looking the object up.
	EXPECT_TRUE(ObjectID(mesh->get_instance_id()).is_ref_counted());
	Node *node = memnew(Node);
	EXPECT_FALSE(ObjectID(node->get_instance_id()).is_ref_counted());
	memdelete(node);
}

TEST_F(ResourceClassesTest, ShaderParameterAnswersWhatWasSetOrNil) {
	const Ref<ShaderMaterial> material = memnew(ShaderMaterial);
	const StringName name("source_encoded_target");
	EXPECT_EQ(material->get_shader_parameter(name).get_type(), Variant::NIL);
	material->set_shader_parameter(name, true);
	EXPECT_EQ(material->get_shader_parameter(name), Variant(true));
	// The first value does not fix the type: an integer may replace a bool.
	material->set_shader_parameter(name, int64_t(1));
	EXPECT_EQ(material->get_shader_parameter(name), Variant(int64_t(1)));
	// Setting nil clears the parameter, which then reads like one that was never set.
	material->set_shader_parameter(name, Variant());
	EXPECT_EQ(material->get_shader_parameter(name).get_type(), Variant::NIL);
}

TEST_F(ResourceClassesTest, ObjectShaderParameterWithoutARenderResourceIsRemoved) {
	const Ref<ShaderMaterial> material = memnew(ShaderMaterial);
	const StringName name("scene_shadow_image");
	const Ref<Texture2D> texture = memnew(Texture2D);
	material->set_shader_parameter(name, texture);
	EXPECT_EQ(material->get_shader_parameter(name), Variant(texture));

	// This Variant is of object type but holds a null pointer, so it differs from the nil Variant
	// used in the test above. It removes the value all the same.
	material->set_shader_parameter(name, Variant(static_cast<Object *>(nullptr)));
	EXPECT_EQ(material->get_shader_parameter(name).get_type(), Variant::NIL);
	// The texture is put back first; otherwise the nil answer after setting the skin would prove
	// nothing.
	material->set_shader_parameter(name, texture);
	const Ref<Skin> skin = memnew(Skin);
	material->set_shader_parameter(name, skin);
	EXPECT_EQ(material->get_shader_parameter(name).get_type(), Variant::NIL);
}

} // namespace
