/*
 * Splits path text into node names, sub-names and an absolute flag, and keeps them with a hash in
 * one heap block. The constructor parses once, and the other methods shown only read the result. A
 * null _data is the empty path, so the queries test for it before reading. Turning a path back
 * into text joins the stored names again, so repeated slashes and a trailing ":" do not survive
 * the round trip.
 */
#include "godot_cpp/variant/node_path.hpp"

#include "godot_cpp/core/error_macros.hpp"

#include <vector>

namespace godot {

// The parsed form: "/a/b:c:d" gives path {a, b}, subpath {c, d} and absolute true. The hash is
// computed once, at the end of parse().
struct NodePath::Data {
	std::vector<StringName> path;
	std::vector<StringName> subpath;
	bool absolute = false;
	uint32_t hash = 0;
};

namespace {

// The engine's hash: absoluteness, then every name and sub-name folded in by exclusive or.
uint32_t hash_of(const NodePath::Data &p_data) {
	// Exclusive or ignores order and cancels pairs: "a/b" and "b/a" hash alike, and "a/a" hashes
	// to 0. Equality must therefore compare the lists as well.
	uint32_t hash = p_data.absolute ? 1 : 0;
	for (const StringName &name : p_data.path) {
		hash ^= name.hash();
	}
	for (const StringName &name : p_data.subpath) {
		hash ^= name.hash();
	}
	return hash;
}

String joined(const std::vector<StringName> &p_names, const char *p_separator) {
	String text;
	for (size_t i = 0; i < p_names.size(); i++) {
		if (i > 0) {
			text += p_separator;
		}
		text += String(p_names[i]);
	}
	return text;
}

} // namespace

NodePath::NodePath(const String &p_path) {
	const stand_in::crossing::EngineSide engine_side;
	parse(p_path);
}

// The engine reads the text as if a U+0000 ended it wherever it stands in the name parts, and
// counts the node names by their slashes alone first.
void NodePath::parse(const String &p_path) {
	const int64_t length = p_path.length();
	if (length == 0) {
		return;
	}
	// Reading U+0000 at the end lets the loop below close the last sub-name without a special
	// case.
	const auto at = [&](int64_t p_index) { return p_index < length ? p_path[p_index] : U'\0'; };
	auto data = std::make_shared<Data>();
	data->absolute = p_path[0] == U'/';

	int64_t path_end = length;
	// The first ":" ends the node names; later ones separate sub-names. In "a:b:c" the colon is at
	// 1, "b" is cut at 3 and "c" at the end, 5.
	const int64_t colon = p_path.find_char(U':');
	if (colon != -1) {
		int64_t from = colon + 1;
		for (int64_t i = from; i <= length; i++) {
			if (at(i) != U':' && at(i) != U'\0') {
				continue;
			}
			if (i == from) {
				if (at(i) == U'\0') {
					continue; // the path may end with ':'
				}
				// An empty sub-name before another ":", as in "a::b", is refused. _data is not yet
				// set here, so the path stays empty.
				ERR_FAIL_MSG("Invalid NodePath '" + p_path + "'.");
			}
			data->subpath.push_back(StringName(p_path.substr(from, i - from)));
			from = i + 1;
		}
		path_end = colon;
	}

	const int64_t first = data->absolute ? 1 : 0;
	// A name starts at a non-slash that is first or follows a slash, so "a//b/" counts 2.
	int64_t slices = 0;
	for (int64_t i = first; i < path_end; i++) {
		if (p_path[i] != U'/' && (i == first || p_path[i - 1] == U'/')) {
			slices++;
		}
	}
	// A text such as ":" holds nothing and stays the empty path, while "/" goes on and gets a
	// block with no names.
	if (slices == 0 && !data->absolute && data->subpath.empty()) {
		return;
	}
	// Set before the names are filled in, so the early return in the loop leaves a path with its
	// counted names and a hash of 0.
	_data = data;
	data->path.resize(size_t(slices));
	int64_t slice = 0;
	int64_t from = first;
	for (int64_t i = first; i <= path_end; i++) {
		const char32_t c = i < path_end ? p_path[i] : U'\0';
		if (c != U'/' && c != U'\0') {
			continue;
		}
		// Nothing lies between two adjacent slashes, or after a trailing one, so no empty name is
		// stored.
		if (i > from) {
			ERR_FAIL_INDEX(slice, slices); // more names than slashes made: a U+0000 among them
			data->path[size_t(slice++)] = StringName(p_path.substr(from, i - from));
		}
		from = i + 1;
	}
	data->hash = hash_of(*data);
}

bool NodePath::is_absolute() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _data && _data->absolute;
}

int64_t NodePath::get_name_count() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _data ? int64_t(_data->path.size()) : 0;
}

namespace {

using NameList = std::vector<StringName> NodePath::Data::*;

// The member pointer chooses between names and sub-names, so both getters share these checks. An
// empty path or an index out of range reports an error and gives an empty name.
StringName name_at(const NodePath::Data *data, NameList p_list, int64_t p_idx) {
	ERR_FAIL_NULL_V(data, StringName());
	const std::vector<StringName> &names = data->*p_list;
	ERR_FAIL_INDEX_V(p_idx, int64_t(names.size()), StringName());
	return names[size_t(p_idx)];
}

// The leading "/" of an absolute path is not included: "/a/b" gives "a/b".
StringName concatenated(const NodePath::Data *data, NameList p_list, const char *p_separator) {
	ERR_FAIL_NULL_V(data, StringName());
	return StringName(joined(data->*p_list, p_separator));
}

} // namespace

StringName NodePath::get_name(int64_t p_idx) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return name_at(_data.get(), &Data::path, p_idx);
}

int64_t NodePath::get_subname_count() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _data ? int64_t(_data->subpath.size()) : 0;
}

StringName NodePath::get_subname(int64_t p_idx) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return name_at(_data.get(), &Data::subpath, p_idx);
}

StringName NodePath::get_concatenated_names() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return concatenated(_data.get(), &Data::path, "/");
}

StringName NodePath::get_concatenated_subnames() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return concatenated(_data.get(), &Data::subpath, ":");
}

bool NodePath::is_empty() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _data == nullptr;
}

int64_t NodePath::hash() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _data ? _data->hash : 0;
}

bool NodePath::operator==(const NodePath &p_other) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// Also covers two empty paths; past this point, one null side means the paths differ.
	if (_data == p_other._data) {
		return true;
	}
	if (!_data || !p_other._data) {
		return false;
	}
	const Data &a = *_data;
	const Data &b = *p_other._data;
	return a.hash == b.hash && a.absolute == b.absolute && a.path == b.path && a.subpath == b.subpath;
}

// Absolute paths begin with "/", the sub-names follow the names after ":".
String::String(const NodePath &p_path) {
	const stand_in::crossing::EngineSide engine_side;
	// Returning here keeps an empty path from reaching the null check in concatenated(), which
	// would report an error.
	if (p_path.is_empty()) {
		return;
	}
	*this = (p_path.is_absolute() ? String("/") : String()) + String(p_path.get_concatenated_names());
	const String subnames = p_path.get_concatenated_subnames();
	if (!subnames.is_empty()) {
		*this += ":" + subnames;
	}
}

} // namespace godot
