/*
 * Converts the words included from library_words.inc into engine Strings on the first call and
 * returns the same vector afterwards.
 */
#include "engine_values.hpp"

namespace fuzz {

const std::vector<godot::String> &library_words() {
	static const std::vector<godot::String> words = [] {
		static const char *const spelled[] = {
#include "library_words.inc"
		};
		std::vector<godot::String> made;
		for (const char *word : spelled) {
			made.push_back(godot::String::utf8(word));
		}
		return made;
	}();
	return words;
}

} // namespace fuzz
