/*
 * Interns names: equal non-empty texts share one heap-allocated entry that holds the text and its
 * hash, and empty text is a null entry. Constructors look the text up in a mutex-guarded table,
 * and the accessors then read the entry without locking, since entries are const and stay in the
 * table.
 */
#include "godot_cpp/variant/string_name.hpp"
#include <stand_in/engine_calls.hpp>

#include <mutex>
#include <unordered_map>

namespace godot {

struct StringName::Entry {
	String text;
	uint32_t hash;
};

namespace {

struct InternTable {
	std::mutex mutex;
	std::unordered_map<String, const StringName::Entry *> entries;
};

// Never destroyed: names built or released during static destruction must still find it.
InternTable &intern_table() {
	static InternTable *table = new InternTable;
	return *table;
}

const String &empty_text() {
	// Leaked so that the reference text() returns for an empty name stays valid during static
	// destruction.
	static const String *empty = new String;
	return *empty;
}

const StringName::Entry *intern(const String &p_text) {
	const stand_in::crossing::EngineSide engine_side;
	if (p_text.is_empty()) {
		return nullptr;
	}
	InternTable &table = intern_table();
	// Held across both lookup and insertion, so two threads interning the same new text get the
	// same entry.
	std::lock_guard lock(table.mutex);
	auto found = table.entries.find(p_text);
	if (found == table.entries.end()) {
		found = table.entries.emplace(p_text, new StringName::Entry{ p_text, p_text.hash() }).first;
	}
	return found->second;
}

// The text is the engine's copy, made on its side.
const StringName::Entry *intern_latin1(const char *p_name) {
	const stand_in::crossing::EngineSide engine_side;
	return intern(String(p_name));
}

} // namespace

StringName::StringName(const char *p_name, bool) :
		_entry(intern_latin1(p_name)) {}

StringName::StringName(const String &p_name) :
		_entry(intern(p_name)) {}

const String &StringName::text() const {
	return _entry ? _entry->text : empty_text();
}

uint32_t StringName::hash() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// A null entry hashes as an empty String does.
	return _entry ? _entry->hash : String().hash();
}

} // namespace godot
