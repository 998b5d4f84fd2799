#pragma once

// A class's bound methods compared with the table a test expects, as a script sees them.
//
//     const std::vector<test_host::ExpectedMethod> lease = {
//         { "acquire", { { "path", Variant::STRING } }, Variant::DICTIONARY, false },
//         { "is_held", {}, Variant::BOOL, true },
//         { "close", {}, test_host::NO_RESULT, false },
//     };
//     EXPECT_THAT(test_host::bound_method_differences("OstrelCheckpointLease", lease), testing::IsEmpty());
//
// Each method must match its row: name and place in the binding order, each argument's name and
// type (and class, for an object), the result, const, the default arguments; none is vararg or
// static. An int is bound as a 64-bit integer (a result may be a 32-bit one: INT32_RESULT) and a
// float as a double, arguments and results alike. The class binds methods only: no properties, signals, constants or enums.

#include <godot_cpp/variant/variant.hpp>

#include <string>
#include <vector>

namespace test_host {

struct ExpectedArgument {
	const char *name;
	godot::Variant::Type type;
	const char *class_name = ""; // an object's class
};

// What a method returns: a value of one type (NIL: any Variant), or nothing (NO_RESULT).
struct ExpectedResult {
	ExpectedResult(godot::Variant::Type p_type, const char *p_class_name = "") :
			type(p_type), class_name(p_class_name) {}

	godot::Variant::Type type;
	const char *class_name; // an object's class
	bool returns = true;
	bool is_int32 = false; // an int bound as a 32-bit integer
};

// An int result that the method returns as a 32-bit integer.
inline const ExpectedResult INT32_RESULT = [] {
	ExpectedResult result(godot::Variant::INT);
	result.is_int32 = true;
	return result;
}();

inline const ExpectedResult NO_RESULT = [] {
	ExpectedResult nothing(godot::Variant::NIL);
	nothing.returns = false;
	return nothing;
}();

struct ExpectedMethod {
	const char *name;
	std::vector<ExpectedArgument> arguments;
	ExpectedResult result;
	bool is_const;
	std::vector<godot::Variant> defaults = {}; // for the trailing arguments
};

enum class TableCoverage {
	WHOLE_TABLE, // the class binds every method of the table
	PART_OF_TABLE, // a class still being built: the methods it binds, in the table's order
};

// Every way the class's bound methods differ from p_expected (in binding order), one readable
// line each, naming the class and the method; empty when they match.
std::vector<std::string> bound_method_differences(const std::string &p_class, const std::vector<ExpectedMethod> &p_expected, TableCoverage p_coverage = TableCoverage::WHOLE_TABLE);

} // namespace test_host
