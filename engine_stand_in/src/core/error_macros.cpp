#include "godot_cpp/core/error_macros.hpp"
#include <stand_in/engine_calls.hpp>

#include "stand_in/engine_log.hpp"

#include <cstdio>
#include <string>

namespace godot {

namespace {

// p_error must not be null, while a null or empty p_message just leaves out the colon.
std::string describe(const char *p_error, const char *p_message) {
	std::string text = p_error;
	if (p_message != nullptr && p_message[0] != '\0') {
		text += ": ";
		text += p_message;
	}
	return text;
}

} // namespace

void _err_print_error(const char *, const char *, int, const char *p_error, bool, bool p_is_warning) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::print_engine_message(p_error, p_is_warning);
}

void _err_print_error(const char *, const char *, int, const char *p_error, const char *p_message, bool, bool p_is_warning) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	stand_in::print_engine_message(describe(p_error, p_message), p_is_warning);
}

// Index 5 named i against size 3 named n reads "Index i = 5 is out of bounds (n = 3).". p_fatal
// only adds a prefix.
void _err_print_index_error(const char *, const char *, int, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const char *p_message, bool, bool p_fatal) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	std::string error = std::string(p_fatal ? "FATAL: " : "") + "Index " + p_index_str + " = " + std::to_string(p_index) +
			" is out of bounds (" + p_size_str + " = " + std::to_string(p_size) + ").";
	stand_in::print_engine_message(describe(error.c_str(), p_message), false);
}

void _err_flush_stdout() {
	std::fflush(stdout);
}

} // namespace godot
