// NodePath as the engine splits, compares and prints it.

#include "godot_cpp/variant/node_path.hpp"
#include "godot_cpp/variant/variant.hpp"

#include "stand_in/engine_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace godot;

namespace {

// The std::string copies the bytes before the temporary from utf8() is destroyed at the end of the
// statement, so the returned value owns its text. It is built from a bare pointer, so it would end
// at the first NUL.
std::string text(const String &p_text) {
	return p_text.utf8().get_data();
}

// The loop is bounded by the path's own count, so no index is out of range; one that was would log
// an engine error and upset the message checks of the caller.
std::vector<std::string> names_of(const NodePath &p_path) {
	std::vector<std::string> names;
	for (int64_t i = 0; i < p_path.get_name_count(); i++) {
		names.push_back(text(String(p_path.get_name(i))));
	}
	return names;
}

std::vector<std::string> subnames_of(const NodePath &p_path) {
	std::vector<std::string> names;
	for (int64_t i = 0; i < p_path.get_subname_count(); i++) {
		names.push_back(text(String(p_path.get_subname(i))));
	}
	return names;
}

// Each text as the engine splits it: its names, sub-names, absoluteness and the text it prints.
TEST(NodePathTest, TextIsSplitIntoNamesAndSubnames) {
	// The printed text is kept apart from the input because printing starts from the split names,
	// so spelling that carries no name is not reproduced: "a//b/" comes back as "a/b".
	struct Case {
		const char *path;
		std::vector<std::string> names;
		std::vector<std::string> subnames;
		bool absolute;
		bool empty;
		const char *printed;
	};
	// Empty pieces between slashes are dropped, and after the first ':' a '/' no longer splits, so
	// "a:b/c:d" has the single name "a" and the sub-names "b/c" and "d". The leading slash alone
	// is enough to make "/" non-empty, while ":" holds nothing and equals the empty path.
	const Case cases[] = {
		{ "Path2D/PathFollow2D/Sprite2D:position:x", { "Path2D", "PathFollow2D", "Sprite2D" }, { "position", "x" }, false, false,
				"Path2D/PathFollow2D/Sprite2D:position:x" },
		{ "/root/Sprite2D", { "root", "Sprite2D" }, {}, true, false, "/root/Sprite2D" },
		{ "", {}, {}, false, true, "" },
		{ "/", {}, {}, true, false, "/" },
		{ "a//b/", { "a", "b" }, {}, false, false, "a/b" },
		{ "//a", { "a" }, {}, true, false, "/a" },
		{ "../Door", { "..", "Door" }, {}, false, false, "../Door" },
		{ ".", { "." }, {}, false, false, "." },
		{ ":position", {}, { "position" }, false, false, ":position" },
		{ "a:", { "a" }, {}, false, false, "a" },
		{ ":", {}, {}, false, true, "" },
		{ "a:b/c:d", { "a" }, { "b/c", "d" }, false, false, "a:b/c:d" },
		{ "/:x", {}, { "x" }, true, false, "/:x" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		// Clearing for each row makes the zero count at the end of the loop cover this path alone,
		// including the calls that read and print it.
		stand_in::clear_engine_messages();
		const NodePath path(c.path);
		EXPECT_EQ(names_of(path), c.names);
		EXPECT_EQ(subnames_of(path), c.subnames);
		EXPECT_EQ(path.is_absolute(), c.absolute);
		EXPECT_EQ(path.is_empty(), c.empty);
		EXPECT_EQ(text(String(path)), c.printed);
		EXPECT_EQ(stand_in::engine_message_count(), 0u);
	}
	// The names are joined with '/' and the sub-names with ':', and the ':' between the two groups
	// belongs to neither result.
	const NodePath property_path("Path2D/PathFollow2D/Sprite2D:position:x");
	EXPECT_EQ(text(String(property_path.get_concatenated_names())), "Path2D/PathFollow2D/Sprite2D");
	EXPECT_EQ(text(String(property_path.get_concatenated_subnames())), "position:x");
}

// An empty sub-name between two ':' is the engine's error, and the path it gives is empty.
TEST(NodePathTest, EmptySubnameInsideIsAnErrorAndGivesTheEmptyPath) {
	// A single ':' at the end is accepted, as "a:" in the table above shows. In "a:b::" the last
	// ':' is that tolerated one, and the ':' before it leaves an empty sub-name between them.
	for (const char *invalid : { "a::b", "::", "a:b::" }) {
		SCOPED_TRACE(invalid);
		stand_in::clear_engine_messages();
		const NodePath path(invalid);
		EXPECT_TRUE(path.is_empty());
		// This has to be an ASSERT, because the next line reads message 0, which does not exist if
		// nothing was logged.
		ASSERT_EQ(stand_in::engine_message_count(), 1u);
		EXPECT_NE(stand_in::engine_messages()[0].text.find("Invalid NodePath '" + std::string(invalid) + "'."), std::string::npos);
	}
}

// Out-of-range names, and the concatenations of the empty path, are the engine's errors and give
// the empty name.
TEST(NodePathTest, OutOfRangeNamesAreErrors) {
	// Two names and one sub-name make 2 and 1 the first indexes past the end in the table below.
	const NodePath path("/root/Sprite2D:position");
	const NodePath empty;
	struct Case {
		StringName name;
		const char *what;
	};
	// The log is cleared before the table is built because the calls under test run in its
	// initializers, not in the loop.
	stand_in::clear_engine_messages();
	const Case cases[] = {
		{ path.get_name(2), "get_name(2)" },
		{ path.get_name(-1), "get_name(-1)" },
		{ path.get_subname(1), "get_subname(1)" },
		{ empty.get_name(0), "empty get_name(0)" },
		{ empty.get_concatenated_names(), "empty get_concatenated_names()" },
		{ empty.get_concatenated_subnames(), "empty get_concatenated_subnames()" },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(c.name.is_empty()) << c.what;
	}
	// Each row logs one error, so the six calls must give six messages, and a row added to the
	// table raises the expected count by itself.
	EXPECT_EQ(stand_in::engine_message_count(), std::size(cases));
	EXPECT_EQ(empty.get_name_count(), 0);
	EXPECT_EQ(empty.get_subname_count(), 0);
	EXPECT_FALSE(empty.is_absolute());
}

// Paths are equal when their names, sub-names and absoluteness are, however the text spelled
// them, and equal paths hash alike (the empty path hashes to 0).
TEST(NodePathTest, EqualityAndHashFollowTheSplitNames) {
	struct Case {
		const char *a;
		const char *b;
		bool equal;
	};
	// "a:b" and "a/b" hold the same pieces on different sides of the ':' and so differ, and "/"
	// differs from "" by absoluteness alone.
	const Case cases[] = {
		{ "a/b", "a//b/", true },
		{ "a/b:c", "a/b:c:", true },
		{ "/a", "//a", true },
		{ "", ":", true },
		{ "a/b", "/a/b", false },
		{ "a/b", "a/b:", true },
		{ "a:b", "a/b", false },
		{ "a:b:c", "a:c:b", false },
		{ "b/a", "a/b", false },
		{ "/", "", false },
		{ "A", "a", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		const NodePath a(c.a);
		const NodePath b(c.b);
		EXPECT_EQ(a == b, c.equal);
		EXPECT_EQ(a != b, !c.equal);
		EXPECT_EQ(Variant(a) == Variant(b), c.equal);
		EXPECT_EQ(Variant(a).hash_compare(Variant(b)), c.equal);
		// Hashes are compared for equal paths only, since unequal paths may collide without
		// breaking any rule.
		if (c.equal) {
			EXPECT_EQ(a.hash(), b.hash());
			EXPECT_EQ(Variant(a).hash(), Variant(b).hash());
		}
	}
	EXPECT_EQ(NodePath().hash(), 0);
	const NodePath copy = NodePath("x/y");
	EXPECT_EQ(NodePath(copy), copy);
}

} // namespace
