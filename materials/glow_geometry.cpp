/*
 * Turns a list of glow items into the surface arrays of one mesh. build_glow_geometry first copies
 * the values of each usable item into a GlowItem, and one unusable item ends the call there. A
 * second pass leaves out hidden, culled and fully transparent sprites and emits six vertices for
 * each of the rest. Only that second pass writes to the caller's items, so a refused call leaves
 * them unmarked. GlowArrays collects the vertices, and its surface() has to be the last call on
 * it.
 */
#include "glow_geometry.hpp"

#include "metadata.hpp"
#include "script_containers.hpp"

#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/packed_color_array.hpp>
#include <godot_cpp/variant/packed_vector2_array.hpp>
#include <godot_cpp/variant/packed_vector3_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/vector2.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace godot;

namespace ostrel {

namespace {

// Both numbers are converted to int64_t in emit_sprite. Whole doubles up to 1e12 are far below
// 2^53, so a frame number within the bound is rounded without loss.
constexpr double MAX_FRAMES = 1e9;
constexpr double MAX_FRAME = 1e12;
constexpr int VERTICES_PER_SPRITE = 6;

// The quad's corners, in the order of its two triangles c0-c1-c2 and c0-c2-c3.
constexpr float QUAD[VERTICES_PER_SPRITE][2] = { { -1, 1 }, { 1, 1 }, { 1, -1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } };

struct GlowKeys {
	const Variant binding = String("binding");
	const Variant position = String("position");
	const Variant scale = String("scale");
	const Variant rotation = String("rotation");
	const Variant frame = String("frame");
	const Variant opacity = String("opacity");
	const Variant size = String("SIZE");
	const Variant frames = String("FRAMES");
	const Variant fade_speed = String("FADE_SPEED");
};

struct GlowDefinition {
	double size = 0.0;
	double frames = 1.0; // atlas cells per row and column, at least 1
	// Only compared with 0 here: any other value lets alpha_fade take effect, whatever its size.
	double fade_speed = 0.0;
};

// An accepted item.
struct GlowItem {
	Dictionary item; // the caller's, marked when the sprite is culled
	const Node3D *target = nullptr;
	Vector3 position;
	double scale = 0.0;
	double rotation = 0.0; // degrees about the viewing axis
	double frame = 0.0;
	double opacity = 0.0;
};

// A missing key reads as nil and fails the type test, as do bools and text. NaN and infinity fail
// at the end, after r_number has been written.
bool read_number(const Dictionary &p_source, const Variant &p_key, double &r_number) {
	const Variant value = p_source.get(p_key, Variant());
	if (value.get_type() != Variant::INT && value.get_type() != Variant::FLOAT) {
		return false;
	}
	r_number = value;
	return std::isfinite(r_number);
}

bool read_definition(const GlowKeys &p_keys, const Dictionary &p_definition, GlowDefinition &r_definition) {
	double frames = 0.0;
	if (!read_number(p_definition, p_keys.size, r_definition.size) || !read_number(p_definition, p_keys.frames, frames) || !read_number(p_definition, p_keys.fade_speed, r_definition.fade_speed)) {
		return false;
	}
	// FRAMES of 0 or -4 becomes 1, so the divisions in emit_sprite have a divisor of at least 1
	// even after truncation.
	r_definition.frames = frames > 1.0 ? frames : 1.0;
	return r_definition.frames <= MAX_FRAMES;
}

// REFUSED ends the whole build with nil, while DROPPED only leaves out the one sprite.
enum class ItemReading {
	ACCEPTED,
	DROPPED, // its node is gone or no Node3D
	REFUSED,
};

// The binding is checked before the values, so an item whose node is gone is dropped without its
// position or numbers being looked at: bad values there do not refuse the build.
ItemReading read_item(const GlowKeys &p_keys, const Variant &p_element, GlowItem &r_item) {
	// The item is read with String keys and may be marked as culled.
	if (!as_text_keyed(p_element, r_item.item) || !takes_text_entries(r_item.item)) {
		return ItemReading::REFUSED;
	}
	const WeakRef *weak = Object::cast_to<WeakRef>(live_object(r_item.item.get(p_keys.binding, Variant())));
	if (weak == nullptr || !has_no_script(*weak)) {
		return ItemReading::REFUSED;
	}
	r_item.target = Object::cast_to<Node3D>(live_object(weak->get_ref()));
	if (r_item.target == nullptr) {
		return ItemReading::DROPPED;
	}
	if (!has_no_script(*r_item.target)) {
		return ItemReading::REFUSED;
	}
	const Variant position = r_item.item.get(p_keys.position, Variant());
	if (position.get_type() != Variant::VECTOR3) {
		return ItemReading::REFUSED;
	}
	r_item.position = position;
	if (!read_number(r_item.item, p_keys.scale, r_item.scale) || !read_number(r_item.item, p_keys.rotation, r_item.rotation) ||
			!read_number(r_item.item, p_keys.frame, r_item.frame) || !read_number(r_item.item, p_keys.opacity, r_item.opacity)) {
		return ItemReading::REFUSED;
	}
	if (std::fabs(r_item.frame) > MAX_FRAME || !r_item.position.is_finite()) {
		return ItemReading::REFUSED;
	}
	return ItemReading::ACCEPTED;
}

// The engine's box intersection, axis by axis: boxes that only touch do not intersect.
bool reaches_into(const AABB &p_frustum, const AABB &p_box) {
	for (int axis = 0; axis < 3; axis++) {
		// One separating axis is enough. With the frustum spanning 0 to 10 and the box 10 to 12,
		// the second test is 10 >= 10 and the box is outside.
		if (p_frustum.position[axis] >= p_box.position[axis] + p_box.size[axis] || p_box.position[axis] >= p_frustum.position[axis] + p_frustum.size[axis]) {
			return false;
		}
	}
	return true;
}

// The vertex arrays of the mesh, sized once for six vertices per item and cut once.
class GlowArrays {
public:
	explicit GlowArrays(int64_t p_capacity) {
		vertices.resize(p_capacity);
		colours.resize(p_capacity);
		uvs.resize(p_capacity);
		// The pointers are taken after sizing because a resize can move the storage. add() writes
		// through them without a bounds check, relying on a capacity of six vertices per item and
		// on each item being emitted at most once.
		vertex_at = vertices.ptrw();
		colour_at = colours.ptrw();
		uv_at = uvs.ptrw();
	}

	void add(const Vector3 &p_vertex, const Color &p_colour, const Vector2 &p_uv) {
		vertex_at[count] = p_vertex;
		colour_at[count] = p_colour;
		uv_at[count] = p_uv;
		count++;
	}

	// The engine's surface arrays: vertices, colours and texture coordinates in their slots, every
	// other slot nil; all nil when nothing was drawn.
	Array surface() {
		Array arrays;
		arrays.resize(Mesh::ARRAY_MAX);
		if (count == 0) {
			return arrays;
		}
		// With ten items and three drawn, the 60 reserved vertices are cut to 18, so no unused
		// ones reach the mesh.
		vertices.resize(count);
		colours.resize(count);
		uvs.resize(count);
		arrays[Mesh::ARRAY_VERTEX] = vertices;
		arrays[Mesh::ARRAY_COLOR] = colours;
		arrays[Mesh::ARRAY_TEX_UV] = uvs;
		return arrays;
	}

private:
	PackedVector3Array vertices;
	PackedColorArray colours;
	PackedVector2Array uvs;
	Vector3 *vertex_at = nullptr;
	Color *colour_at = nullptr;
	Vector2 *uv_at = nullptr;
	int64_t count = 0;
};

// The sprite's alpha: 1, or with fading its opacity on the 0..255 scale, rounded and clamped.
double sprite_alpha(const GlowDefinition &p_definition, const GlowView &p_view, double p_opacity) {
	if (!p_view.alpha_fade || p_definition.fade_speed == 0.0) {
		return 1.0;
	}
	// 127.6 rounds to 128 and gives about 0.502, while 0.4 rounds to 0. The culled mark -1 clamps
	// to 0, so under fading a marked item stays undrawn until its opacity is set again.
	const double alpha = std::floor(p_opacity + 0.5) / 255.0;
	return alpha < 0.0 ? 0.0 : (alpha > 1.0 ? 1.0 : alpha);
}

void emit_sprite(const GlowDefinition &p_definition, const GlowView &p_view, const GlowItem &p_sprite, double p_alpha, GlowArrays &r_arrays) {
	// The atlas cell: rows by division, columns by the integer remainder, which keeps n's sign.
	const int64_t n = static_cast<int64_t>(std::floor(p_sprite.frame + 0.5));
	const double row = std::floor(double(n) / p_definition.frames);
	const int64_t column = n % static_cast<int64_t>(std::trunc(p_definition.frames));
	const float cells = static_cast<float>(p_definition.frames);
	const float row_u = static_cast<float>(row) / cells;
	const float column_u = static_cast<float>(column) / cells;

	// The roll is applied first, in the quad's own plane, and the camera basis then turns the quad
	// to face the viewer. The axis points away from the viewer, so positive degrees turn clockwise
	// on screen.
	const Basis orientation = p_view.camera_basis * axis_angle_basis(Vector3(0, 0, -1), static_cast<float>(Math::deg_to_rad(p_sprite.rotation)));
	const Color colour(1, 1, 1, static_cast<float>(p_alpha));
	const float size = static_cast<float>(p_definition.size);
	const float scale = static_cast<float>(p_sprite.scale);
	for (const auto &corner : QUAD) {
		const float cx = corner[0];
		const float cy = corner[1];
		// v grows downwards, hence 1 - cy. Frame 6 with 4 cells a side is row 1, column 2, so the
		// corner (1, -1) gets u = 0.25 + 0.5 = 0.75 and v = 0.25 + 0.25 = 0.5.
		const Vector2 uv(((cx + 1.0f) * 0.5f) / cells + column_u, row_u + ((1.0f - cy) * 0.5f) / cells);
		const Vector3 w = orientation.xform(Vector3(cx, cy, 0));
		r_arrays.add(p_sprite.position + ((w * size) * 0.5f) * scale, colour, uv);
	}
}

} // namespace

Basis axis_angle_basis(const Vector3 &p_axis, float p_angle) {
	const Vector3 axis_sq(p_axis.x * p_axis.x, p_axis.y * p_axis.y, p_axis.z * p_axis.z);
	// In double and rounded once, so that every C library gives the same single-precision values.
	const float cosine = static_cast<float>(std::cos(double(p_angle)));
	const float sine = static_cast<float>(std::sin(double(p_angle)));
	Basis basis;
	basis.rows[0][0] = axis_sq.x + cosine * (1.0f - axis_sq.x);
	basis.rows[1][1] = axis_sq.y + cosine * (1.0f - axis_sq.y);
	basis.rows[2][2] = axis_sq.z + cosine * (1.0f - axis_sq.z);
	// The two entries of each mirrored pair share the product term and take the sine term with
	// opposite signs. The axis is not normalised here, so one of another length does not give a
	// pure rotation.
	const float t = 1 - cosine;
	float xyzt = p_axis.x * p_axis.y * t;
	float zyxs = p_axis.z * sine;
	basis.rows[0][1] = xyzt - zyxs;
	basis.rows[1][0] = xyzt + zyxs;
	xyzt = p_axis.x * p_axis.z * t;
	zyxs = p_axis.y * sine;
	basis.rows[0][2] = xyzt + zyxs;
	basis.rows[2][0] = xyzt - zyxs;
	xyzt = p_axis.y * p_axis.z * t;
	zyxs = p_axis.x * sine;
	basis.rows[1][2] = xyzt - zyxs;
	basis.rows[2][1] = xyzt + zyxs;
	return basis;
}

Variant build_glow_geometry(const Array &p_items, const Dictionary &p_definition, const GlowView &p_view) {
	const GlowKeys keys{};
	GlowDefinition definition;
	if (!takes_text_keys(p_definition) || !read_definition(keys, p_definition, definition)) {
		return Variant();
	}
	const int64_t item_count = p_items.size();
	std::vector<GlowItem> sprites;
	sprites.reserve(static_cast<size_t>(item_count));
	for (int64_t i = 0; i < item_count; i++) {
		GlowItem sprite;
		switch (read_item(keys, p_items[i], sprite)) {
			case ItemReading::ACCEPTED:
				sprites.push_back(sprite);
				break;
			case ItemReading::DROPPED:
				break;
			case ItemReading::REFUSED:
				return Variant();
		}
	}

	GlowArrays arrays(VERTICES_PER_SPRITE * item_count);
	const Variant culled = int64_t(-1);
	for (GlowItem &sprite : sprites) {
		// Tested before culling, so a hidden sprite keeps its opacity even when it is also out of
		// view.
		if (!sprite.target->is_visible_in_tree()) {
			continue;
		}
		// With an unscaled camera basis the corners lie about 0.71 * size * scale from the centre,
		// so this half-extent encloses the quad at any rotation. Size 2 and scale 3 give a reach
		// of 6, with the corners about 4.24 away.
		const float reach = static_cast<float>(definition.size * sprite.scale);
		const AABB box(sprite.position - Vector3(reach, reach, reach), Vector3(2.0f * reach, 2.0f * reach, 2.0f * reach));
		if (!reaches_into(p_view.frustum, box)) {
			// An item listed twice is not disturbed by this mark, because its opacity was already
			// read in the first pass.
			sprite.item[keys.opacity] = culled;
			continue;
		}
		const double alpha = sprite_alpha(definition, p_view, sprite.opacity);
		if (alpha == 0.0) {
			continue;
		}
		emit_sprite(definition, p_view, sprite, alpha, arrays);
	}
	return arrays.surface();
}

} // namespace ostrel
