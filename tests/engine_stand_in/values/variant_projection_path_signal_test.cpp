// Projection, NodePath and Signal as Variants: the engine's truth test, text form, conversions,
// equality and hash, alone and inside containers.

#include "godot_cpp/core/memory.hpp"
#include "godot_cpp/core/method_bind.hpp"
#include "godot_cpp/core/object.hpp"
#include "godot_cpp/variant/typed_array.hpp"
#include "godot_cpp/variant/variant.hpp"

#include "stand_in/engine_log.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace godot;

namespace {

const float NaNf = std::numeric_limits<float>::quiet_NaN();

std::string text(const Variant &p_value) {
	return p_value.stringify().utf8().get_data();
}

Projection with_entry(int p_column, int p_row, real_t p_value) {
	Projection p;
	p.columns[p_column][p_row] = p_value;
	return p;
}

// An object to name signals on, freed when the test ends.
struct Emitter {
	Object *object = memnew(Object);
	~Emitter() {
		if (object) {
			memdelete(object);
		}
	}
};

TEST(VariantProjectionPathSignalTest, TruthTypeAndText) {
	Emitter emitter;
	struct Case {
		Variant value;
		Variant::Type type;
		bool truth;
		const char *text;
	};
	stand_in::clear_engine_messages();
	const Case cases[] = {
		{ Variant(Projection()), Variant::PROJECTION, false,
				"[X: (1.0, 0.0, 0.0, 0.0), Y: (0.0, 1.0, 0.0, 0.0), Z: (0.0, 0.0, 1.0, 0.0), W: (0.0, 0.0, 0.0, 1.0)]" },
		{ Variant(with_entry(3, 2, -0.5f)), Variant::PROJECTION, true,
				"[X: (1.0, 0.0, 0.0, 0.0), Y: (0.0, 1.0, 0.0, 0.0), Z: (0.0, 0.0, 1.0, 0.0), W: (0.0, 0.0, -0.5, 1.0)]" },
		{ Variant(Projection(Vector4(), Vector4(), Vector4(), Vector4())), Variant::PROJECTION, true,
				"[X: (0.0, 0.0, 0.0, 0.0), Y: (0.0, 0.0, 0.0, 0.0), Z: (0.0, 0.0, 0.0, 0.0), W: (0.0, 0.0, 0.0, 0.0)]" },
		{ Variant(with_entry(0, 0, NaNf)), Variant::PROJECTION, true,
				"[X: (nan, 0.0, 0.0, 0.0), Y: (0.0, 1.0, 0.0, 0.0), Z: (0.0, 0.0, 1.0, 0.0), W: (0.0, 0.0, 0.0, 1.0)]" },
		{ Variant(NodePath()), Variant::NODE_PATH, false, "" },
		{ Variant(NodePath("Path2D/Sprite2D:position:x")), Variant::NODE_PATH, true, "Path2D/Sprite2D:position:x" },
		{ Variant(NodePath("/")), Variant::NODE_PATH, true, "/" },
		{ Variant(NodePath("a::b")), Variant::NODE_PATH, false, "" },
		{ Variant(Signal()), Variant::SIGNAL, false, "null::[signal]" },
		{ Variant(Signal(emitter.object, "moved")), Variant::SIGNAL, true, "Object::[signal]moved" },
		{ Variant(Signal(emitter.object, StringName())), Variant::SIGNAL, true, "Object::[signal]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.value.get_type(), c.type);
		EXPECT_EQ(c.value.booleanize(), c.truth);
		EXPECT_EQ(text(c.value), c.text);
		EXPECT_EQ(text(Variant(c.value.operator String())), c.text);
	}
	EXPECT_EQ(stand_in::engine_message_count(), 1u); // the invalid path "a::b"
	EXPECT_EQ(Variant::get_type_name(Variant::PROJECTION), String("Projection"));
	EXPECT_EQ(Variant::get_type_name(Variant::NODE_PATH), String("NodePath"));
	EXPECT_EQ(Variant::get_type_name(Variant::SIGNAL), String("Signal"));
}

// Inside containers a path prints as ^"…", beside texts as "…" and names as &"…".
TEST(VariantProjectionPathSignalTest, PathsAreMarkedInsideContainers) {
	Array list;
	list.append("a/b");
	list.append(StringName("a/b"));
	list.append(NodePath("a/b"));
	list.append(NodePath());
	EXPECT_EQ(text(list), "[\"a/b\", &\"a/b\", ^\"a/b\", ^\"\"]");
	Dictionary map;
	map[NodePath("Door:open")] = Signal();
	EXPECT_EQ(text(map), "{ ^\"Door:open\": null::[signal] }");
}

// A freed object's signal keeps its id and name: it is still true, prints null for its object,
// and equals only the signal of that same id and name.
TEST(VariantProjectionPathSignalTest, SignalOfAFreedObjectKeepsIdAndName) {
	Emitter emitter;
	const Signal moved(emitter.object, "moved");
	const int64_t id = int64_t(emitter.object->get_instance_id());
	EXPECT_EQ(moved.get_object(), emitter.object);
	memdelete(emitter.object);
	emitter.object = nullptr;

	EXPECT_EQ(moved.get_object(), nullptr);
	EXPECT_EQ(moved.get_object_id(), id);
	EXPECT_EQ(moved.get_name(), StringName("moved"));
	EXPECT_FALSE(moved.is_null());
	EXPECT_TRUE(Variant(moved).booleanize());
	EXPECT_EQ(text(Variant(moved)), "null::[signal]moved");
	EXPECT_NE(Variant(moved), Variant(Signal()));
	EXPECT_EQ(Variant(moved), Variant(Signal(moved)));
}

// A null object is the engine's error and gives the null Signal.
TEST(VariantProjectionPathSignalTest, SignalOfNoObjectIsAnError) {
	stand_in::clear_engine_messages();
	const Signal none(nullptr, "moved");
	EXPECT_TRUE(none.is_null());
	EXPECT_TRUE(none.get_name().is_empty());
	ASSERT_EQ(stand_in::engine_message_count(), 1u);
	EXPECT_NE(stand_in::engine_messages()[0].text.find("Object argument to Signal constructor must be non-null."), std::string::npos);
}

TEST(VariantProjectionPathSignalTest, EqualityAndHash) {
	Emitter first;
	Emitter second;
	struct Case {
		Variant a;
		Variant b;
		bool equal;
	};
	const Case cases[] = {
		{ Variant(Projection()), Variant(Projection()), true },
		{ Variant(Projection()), Variant(with_entry(1, 3, 2.0f)), false },
		{ Variant(with_entry(2, 0, -0.0f)), Variant(Projection()), true },
		{ Variant(Projection()), Variant(Transform3D()), false },
		{ Variant(NodePath("a//b")), Variant(NodePath("a/b")), true },
		{ Variant(NodePath("a/b")), Variant(String("a/b")), false },
		{ Variant(NodePath("a")), Variant(StringName("a")), false },
		{ Variant(NodePath()), Variant(NodePath(":")), true },
		{ Variant(Signal(first.object, "moved")), Variant(Signal(first.object, "moved")), true },
		{ Variant(Signal(first.object, "moved")), Variant(Signal(second.object, "moved")), false },
		{ Variant(Signal(first.object, "moved")), Variant(Signal(first.object, "stopped")), false },
		{ Variant(Signal()), Variant(Callable()), false },
	};
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case &c = cases[i];
		EXPECT_EQ(c.a == c.b, c.equal) << "case " << i;
		EXPECT_EQ(c.a.hash_compare(c.b), c.equal) << "case " << i;
		if (c.equal) {
			EXPECT_EQ(c.a.hash(), c.b.hash()) << "case " << i;
		}
	}
	// As the other float-made values, a Projection's NaN entries differ under == and match inside
	// containers.
	const Variant nan_projection = with_entry(0, 1, NaNf);
	EXPECT_NE(nan_projection, Variant(with_entry(0, 1, NaNf)));
	EXPECT_TRUE(nan_projection.hash_compare(Variant(with_entry(0, 1, NaNf))));
	EXPECT_EQ(nan_projection.hash(), Variant(with_entry(0, 1, NaNf)).hash());
	Array a;
	a.append(nan_projection);
	Array b;
	b.append(with_entry(0, 1, NaNf));
	EXPECT_EQ(Variant(a), Variant(b));
}

// Dictionary keys: a path finds its entry however its text spelled it, and never a String or
// StringName entry of the same text.
TEST(VariantProjectionPathSignalTest, PathsAndSignalsAsDictionaryKeys) {
	Emitter emitter;
	Dictionary map;
	map[NodePath("Level//Door:open")] = 1;
	map[String("Level/Door:open")] = 2;
	map[Signal(emitter.object, "moved")] = 3;
	EXPECT_EQ(map.size(), 3);
	EXPECT_EQ(map.get(NodePath("Level/Door:open:"), Variant()), Variant(1));
	EXPECT_EQ(map.get(StringName("Level/Door:open"), Variant()), Variant(2));
	EXPECT_EQ(map.get(Signal(emitter.object, "moved"), Variant()), Variant(3));
	EXPECT_FALSE(map.has(Signal(emitter.object, "stopped")));
}

// What converts to each of them, as the engine's conversion operators do it; anything else
// gives the empty path, the null Signal or the identity Projection.
TEST(VariantProjectionPathSignalTest, ConversionsToAndFromThem) {
	Emitter emitter;
	EXPECT_EQ(NodePath(Variant("a/b:c")), NodePath("a/b:c"));
	EXPECT_EQ(NodePath(Variant(NodePath("/x"))), NodePath("/x"));
	EXPECT_TRUE(NodePath(Variant(StringName("a/b"))).is_empty());
	EXPECT_TRUE(NodePath(Variant(int64_t(5))).is_empty());
	EXPECT_EQ(String(Variant(NodePath("a//b:c"))), String("a/b:c"));
	EXPECT_TRUE(StringName(Variant(NodePath("a"))).is_empty());

	const Signal moved(emitter.object, "moved");
	EXPECT_EQ(Signal(Variant(moved)), moved);
	EXPECT_TRUE(Signal(Variant(Callable(emitter.object, "moved"))).is_null());
	EXPECT_TRUE(Signal(Variant("moved")).is_null());

	// A Transform3D fills the upper 3×4 over (0, 0, 0, 1), column by column.
	const Transform3D moved_basis(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
	const Projection lifted = Variant(moved_basis);
	EXPECT_EQ(lifted, Projection(Vector4(1, 4, 7, 0), Vector4(2, 5, 8, 0), Vector4(3, 6, 9, 0), Vector4(10, 11, 12, 1)));
	EXPECT_EQ(Transform3D(Variant(lifted)), moved_basis);
	// The last row is lost on the way back.
	const Projection perspective(Vector4(1, 4, 7, -1), Vector4(2, 5, 8, 0), Vector4(3, 6, 9, 0), Vector4(10, 11, 12, 0));
	EXPECT_EQ(Transform3D(Variant(perspective)), moved_basis);
	EXPECT_EQ(Projection(Variant(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9))),
			Projection(Vector4(1, 4, 7, 0), Vector4(2, 5, 8, 0), Vector4(3, 6, 9, 0), Vector4(0, 0, 0, 1)));
	EXPECT_EQ(Projection(Variant(Transform2D(1, 2, 3, 4, 5, 6))),
			Projection(Vector4(1, 2, 0, 0), Vector4(3, 4, 0, 0), Vector4(0, 0, 1, 0), Vector4(5, 6, 0, 1)));
	EXPECT_EQ(Projection(Variant(Quaternion(0, 0, 1, 0))),
			Projection(Vector4(-1, 0, 0, 0), Vector4(0, -1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)));
	EXPECT_EQ(Projection(Variant(Vector4(1, 2, 3, 4))), Projection());
	EXPECT_EQ(Projection(Variant(Projection(moved_basis))), lifted);
	EXPECT_EQ(Basis(Variant(lifted)), Basis());
}

// The engine's strict check of the bound-call path: a String reaches a NodePath parameter, a
// Transform3D a Projection one and back; nothing else does.
TEST(VariantProjectionPathSignalTest, StrictConversionOfArguments) {
	struct Case {
		Variant::Type from;
		Variant::Type to;
		bool passes;
	};
	const Case cases[] = {
		{ Variant::STRING, Variant::NODE_PATH, true },
		{ Variant::STRING_NAME, Variant::NODE_PATH, false },
		{ Variant::NODE_PATH, Variant::STRING, true },
		{ Variant::NODE_PATH, Variant::STRING_NAME, false },
		{ Variant::TRANSFORM3D, Variant::PROJECTION, true },
		{ Variant::BASIS, Variant::PROJECTION, false },
		{ Variant::PROJECTION, Variant::TRANSFORM3D, true },
		{ Variant::QUATERNION, Variant::BASIS, true },
		{ Variant::BASIS, Variant::QUATERNION, true },
		{ Variant::QUATERNION, Variant::TRANSFORM3D, true },
		{ Variant::TRANSFORM3D, Variant::QUATERNION, false },
		{ Variant::SIGNAL, Variant::CALLABLE, false },
		{ Variant::CALLABLE, Variant::SIGNAL, false },
		{ Variant::NIL, Variant::SIGNAL, false },
		{ Variant::SIGNAL, Variant::NIL, true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(internal::can_convert_strict(c.from, c.to), c.passes)
				<< text(Variant::get_type_name(c.from)) << " to " << text(Variant::get_type_name(c.to));
	}
}

TEST(VariantProjectionPathSignalTest, TypedArraysOfThem) {
	TypedArray<NodePath> paths;
	paths.append(NodePath("a"));
	EXPECT_EQ(paths.get_typed_builtin(), uint32_t(Variant::NODE_PATH));
	stand_in::clear_engine_messages();
	paths.append("b"); // a String is not a NodePath in a typed Array
	EXPECT_EQ(paths.size(), 1);
	ASSERT_FALSE(stand_in::engine_messages().empty());
	EXPECT_NE(stand_in::engine_messages()[0].text.find("of type 'String' into a TypedArray of type 'NodePath'."), std::string::npos)
			<< stand_in::engine_messages()[0].text;
	EXPECT_EQ(TypedArray<Projection>().get_typed_builtin(), uint32_t(Variant::PROJECTION));
	EXPECT_EQ(TypedArray<Signal>().get_typed_builtin(), uint32_t(Variant::SIGNAL));
}

} // namespace
