// The String overloads of the error printer: the texts go to the engine log as UTF-8.

#include "godot_cpp/core/error_macros.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/variant/string.hpp"

namespace godot {

// The call below picks the const char * overload because the converted text is an exact match
// there. Without that overload in scope, the pointer would convert back to a String and this
// function would call itself without end.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, bool p_editor_notify, bool p_is_warning) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// utf8() makes a temporary that lives until the call returns, so the pointer from get_data()
	// is valid only that long.
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), p_editor_notify, p_is_warning);
}

// Only the error text is converted; p_message passes through as the pointer it came in as.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const char *p_message, bool p_editor_notify, bool p_is_warning) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), p_message, p_editor_notify, p_is_warning);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, bool p_editor_notify, bool p_is_warning) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	_err_print_error(p_function, p_file, p_line, p_error, p_message.utf8().get_data(), p_editor_notify, p_is_warning);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const String &p_message, bool p_editor_notify, bool p_is_warning) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	// Each text has its own temporary, and both outlive the call.
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), p_message.utf8().get_data(), p_editor_notify, p_is_warning);
}

// The last flag is p_fatal, where the overloads above take p_is_warning. Index, size and their
// source texts pass through unchanged.
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const String &p_message, bool p_editor_notify, bool p_fatal) {
	GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
	_err_print_index_error(p_function, p_file, p_line, p_index, p_size, p_index_str, p_size_str, p_message.utf8().get_data(), p_editor_notify, p_fatal);
}

} // namespace godot
