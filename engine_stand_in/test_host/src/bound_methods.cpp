/*
 * Compares the methods a registered class binds with the rows a test expects, and writes a line of
 * text for each difference. bound_method_differences fetches the class record through
 * Engine::class_info, walks the bound methods and the rows in step, and hands each matched pair to
 * Differences. That class gathers the lines and gives them up through take() at the end. A
 * difference does not stop the walk, so one run can report many; an unregistered class ends it at
 * once with a single line.
 */
#include "test_host/bound_methods.hpp"

#include "test_host/engine.hpp"

#include <godot_cpp/variant/string.hpp>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace test_host {

namespace {

using godot::Variant;

std::string text_of(const godot::String &p_text) {
	// The buffer from utf8() lives until the end of this statement, long enough for the returned
	// string to copy it.
	return p_text.utf8().get_data();
}

std::string type_name(Variant::Type p_type) {
	// In a binding NIL stands for a value of any type, so the difference lines call it Variant.
	return p_type == Variant::NIL ? "Variant" : text_of(Variant::get_type_name(p_type));
}

// 64-bit ints and doubles at the boundary.
GDExtensionClassMethodArgumentMetadata expected_metadata(Variant::Type p_type) {
	switch (p_type) {
		case Variant::INT:
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64;
		case Variant::FLOAT:
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_DOUBLE;
		default:
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	}
}

// The C++ type a binding's metadata names, for the few a script boundary may carry.
std::string metadata_name(GDExtensionClassMethodArgumentMetadata p_metadata) {
	switch (p_metadata) {
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE:
			return "no metadata";
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32:
			return "int32_t";
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64:
			return "int64_t";
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_FLOAT:
			return "float";
		case GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_DOUBLE:
			return "double";
		default:
			// A value without a case still shows up in the line, as its number.
			return "metadata " + std::to_string(p_metadata);
	}
}

std::string joined(const std::vector<std::string> &p_names) {
	std::string text;
	for (const std::string &name : p_names) {
		// The comma goes in once text holds something, so x and y give (x, y), and no names give
		// ().
		text += (text.empty() ? "" : ", ") + name;
	}
	return "(" + text + ")";
}

// Collects the differences of one class, each line prefixed with the class or method it is about.
class Differences {
	std::vector<std::string> lines;

public:
	void add(const std::string &p_where, const std::string &p_what) { lines.push_back(p_where + ": " + p_what); }
	// Moves the lines out, so the object is spent afterwards; bound_method_differences calls this
	// as it returns.
	std::vector<std::string> take() { return std::move(lines); }

	// An argument or a result (p_what), against the name, type and class expected of it.
	void compare_value(const std::string &p_where, const std::string &p_what, const ArgumentRecord &p_seen, const char *p_name, Variant::Type p_type, const char *p_class_name, bool p_int32 = false) {
		// The four checks are independent, so one value can give several lines. If the int x is
		// expected and a String s without metadata is bound, the name, the type and the metadata
		// each get one.
		if (p_seen.name != p_name) {
			add(p_where, p_what + " is named '" + p_seen.name + "', expected '" + p_name + "'");
		}
		if (p_seen.type != p_type) {
			add(p_where, p_what + " is " + type_name(p_seen.type) + ", expected " + type_name(p_type));
		}
		if (p_seen.class_name != p_class_name) {
			add(p_where, p_what + " is of class '" + p_seen.class_name + "', expected '" + p_class_name + "'");
		}
		// Arguments leave p_int32 at false and are held to the 64-bit form; compare_result alone
		// can ask for the 32-bit one.
		const GDExtensionClassMethodArgumentMetadata metadata = p_int32 ? GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32 : expected_metadata(p_type);
		if (p_seen.metadata != metadata) {
			add(p_where, p_what + " is bound as " + metadata_name(p_seen.metadata) + ", expected " + metadata_name(metadata));
		}
	}

	void compare_arguments(const std::string &p_where, const MethodRecord &p_seen, const ExpectedMethod &p_expected) {
		// With different counts the positions no longer pair up, and the loop below could read
		// past the end of p_seen.arguments. Both name lists are printed once instead.
		if (p_seen.arguments.size() != p_expected.arguments.size()) {
			std::vector<std::string> seen, expected;
			for (const ArgumentRecord &argument : p_seen.arguments) {
				seen.push_back(argument.name);
			}
			for (const ExpectedArgument &argument : p_expected.arguments) {
				expected.push_back(argument.name);
			}
			add(p_where, "arguments " + joined(seen) + ", expected " + joined(expected));
			return;
		}
		for (std::size_t i = 0; i < p_expected.arguments.size(); i++) {
			const ExpectedArgument &argument = p_expected.arguments[i];
			compare_value(p_where, "argument " + std::to_string(i), p_seen.arguments[i], argument.name, argument.type, argument.class_name);
		}
	}

	void compare_result(const std::string &p_where, const MethodRecord &p_seen, const ExpectedResult &p_expected) {
		// The flags are compared first because a type means something only when there is a result.
		// When both sides return nothing, no more is checked.
		if (p_seen.has_return != p_expected.returns) {
			add(p_where, p_seen.has_return ? "returns " + type_name(p_seen.return_value.type) + ", expected nothing" : "returns nothing, expected " + type_name(p_expected.type));
		} else if (p_seen.has_return) {
			// The empty expected name means that a result bound with a name counts as a
			// difference.
			compare_value(p_where, "the result", p_seen.return_value, "", p_expected.type, p_expected.class_name, p_expected.is_int32);
		}
	}

	void compare_defaults(const std::string &p_where, const MethodRecord &p_seen, const ExpectedMethod &p_expected) {
		const std::vector<Variant> &seen = p_seen.default_arguments;
		// As with the arguments, unequal counts are reported once, since the loop indexes both
		// lists with the same i.
		if (seen.size() != p_expected.defaults.size()) {
			add(p_where, "default arguments: " + std::to_string(seen.size()) + ", expected " + std::to_string(p_expected.defaults.size()));
			return;
		}
		for (std::size_t i = 0; i < seen.size(); i++) {
			// Equality alone is not enough: Variant's == holds for 1 and 1.0, so an int default
			// would pass for a float one. The type check catches it, and the line reads "is 1,
			// expected 1.0".
			if (!(seen[i] == p_expected.defaults[i]) || seen[i].get_type() != p_expected.defaults[i].get_type()) {
				add(p_where, "default " + std::to_string(i) + " is " + text_of(seen[i].stringify()) + ", expected " + text_of(p_expected.defaults[i].stringify()));
			}
		}
	}

	void compare_method(const std::string &p_class, const MethodRecord &p_seen, const ExpectedMethod &p_expected) {
		const std::string where = p_class + "." + p_seen.name;
		compare_arguments(where, p_seen, p_expected);
		compare_result(where, p_seen, p_expected.result);
		if (p_seen.is_const != p_expected.is_const) {
			add(where, p_seen.is_const ? "is const, expected not" : "is not const, expected const");
		}
		if (p_seen.is_vararg) {
			add(where, "is vararg");
		}
		if (p_seen.is_static) {
			add(where, "is static");
		}
		compare_defaults(where, p_seen, p_expected);
	}

	// Runs for a partly built class too, since TableCoverage loosens the check of the methods and
	// nothing else.
	void expect_none(const std::string &p_class, const char *p_what, const std::vector<std::string> &p_names) {
		if (!p_names.empty()) {
			add(p_class, std::string("binds ") + p_what + " " + joined(p_names) + ", expected methods only");
		}
	}
};

} // namespace

std::vector<std::string> bound_method_differences(const std::string &p_class, const std::vector<ExpectedMethod> &p_expected, TableCoverage p_coverage) {
	Differences differences;
	const std::optional<ClassRecord> record = Engine::class_info(p_class);
	if (!record.has_value()) {
		differences.add(p_class, "not registered");
		return differences.take();
	}
	const bool whole_table = p_coverage == TableCoverage::WHOLE_TABLE;
	// Each bound method is looked up in the rows after the one the previous method matched.
	auto next = p_expected.begin();
	// With rows a, b, c and bound methods a, c, the first match moves next to b. Then c is found
	// two rows on, b is reported as not bound before c, and next reaches the end. If b and a are
	// bound in that order, a is reported missing before b, then a itself as out of order, because
	// the search starts at c by then.
	for (const MethodRecord &method : record->methods) {
		const auto row = std::find_if(next, p_expected.end(), [&](const ExpectedMethod &p_row) { return method.name == p_row.name; });
		if (row == p_expected.end()) {
			differences.add(p_class + "." + method.name, "bound here, out of the table's order or not in it");
			// next stays where it is, so a stray method uses up no row that a later method may
			// still match.
			continue;
		}
		// These rows were jumped over to reach the match. For PART_OF_TABLE the loop does not run,
		// and the assignment to next below skips them silently.
		for (; whole_table && next != row; ++next) {
			differences.add(p_class + "." + next->name, "not bound before " + method.name);
		}
		differences.compare_method(p_class, method, *row);
		// Moving past the matched row keeps it from matching twice.
		next = row + 1;
	}
	// Rows still left belong to methods the class has not bound, which is a difference only when
	// the whole table is required.
	for (; whole_table && next != p_expected.end(); ++next) {
		differences.add(p_class + "." + next->name, "not bound");
	}
	differences.expect_none(p_class, "properties", record->properties);
	differences.expect_none(p_class, "signals", record->signals);
	differences.expect_none(p_class, "constants", record->constants);
	differences.expect_none(p_class, "enums", record->enums);
	return differences.take();
}

} // namespace test_host
