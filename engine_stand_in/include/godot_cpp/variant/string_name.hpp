#pragma once

// The engine's StringName: an interned, immutable text. Equal texts share one entry, so
// comparing two names compares one pointer. Entries live until the process ends (they are never
// freed, so names held by statics stay valid during static destruction).

#include "godot_cpp/variant/string.hpp"

#include <cstdint>
#include <functional>

namespace godot {

class StringName {
public:
	struct Entry;

private:
	[[no_unique_address]] stand_in::crossing::CountedLifetime _lifetime;
	const Entry *_entry = nullptr; // null for the empty name

	friend class String;
	const String &text() const;

public:
	StringName() = default;
	StringName(const char *p_name, bool p_static = false);
	StringName(const String &p_name);

	bool is_empty() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _entry == nullptr; }
	int64_t length() const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return text().length(); }
	uint32_t hash() const;

	bool operator==(const StringName &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _entry == p_other._entry; }
	bool operator!=(const StringName &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return _entry != p_other._entry; }
	bool operator==(const String &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return text() == p_other; }
	bool operator!=(const String &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return text() != p_other; }
	bool operator==(const char *p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return text() == p_other; }
	bool operator!=(const char *p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return text() != p_other; }
	// Orders by entry, which is stable for the life of the process but not alphabetical.
	bool operator<(const StringName &p_other) const { GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD); return std::less<const Entry *>()(_entry, p_other._entry); }
};

} // namespace godot

template <>
struct std::hash<godot::StringName> {
	size_t operator()(const godot::StringName &p_name) const { return p_name.hash(); }
};
