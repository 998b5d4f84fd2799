#pragma once

// The engine's NodePath: a path to a node ("Level/Door", "/root/Main", "../Door") followed by
// the names of a property and its sub-properties (":position:x"). The text is split once, when
// the path is made: empty names between slashes are dropped ("a//b/" is "a/b"), a trailing ':'
// is allowed, and an empty name between two ':' makes the engine report an invalid path and
// give the empty one. Two paths are equal when their names, sub-names and absoluteness are.

#include "godot_cpp/variant/string.hpp"
#include "godot_cpp/variant/string_name.hpp"
#include "stand_in/engine_calls.hpp"

#include <cstdint>
#include <memory>

namespace godot {

class NodePath {
public:
	struct Data;

private:
	[[no_unique_address]] stand_in::crossing::CountedLifetime _lifetime;
	std::shared_ptr<const Data> _data; // null for the empty path; shared by copies, never changed

	void parse(const String &p_path);

public:
	NodePath() = default;
	NodePath(const String &p_path);
	NodePath(const char *p_path) :
			NodePath(String(p_path)) {}

	bool is_absolute() const;
	int64_t get_name_count() const;
	StringName get_name(int64_t p_idx) const;
	int64_t get_subname_count() const;
	StringName get_subname(int64_t p_idx) const;
	// The names joined by "/" and the sub-names joined by ":" (the engine reports the empty path).
	StringName get_concatenated_names() const;
	StringName get_concatenated_subnames() const;
	bool is_empty() const;
	int64_t hash() const;

	bool operator==(const NodePath &p_other) const;
	bool operator!=(const NodePath &p_other) const { return !(*this == p_other); }
};

} // namespace godot
