// Splitting the launcher's command line and building the engine's.

#include "command_line.hpp"
#include "folder_layout.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::wstring>;

// One command line and the arguments it must split into, program name first.
struct SplitCase {
	const wchar_t *line;
	Arguments expected;
};

// The program name has quoting rules of its own, so the cases about ordinary arguments begin with
// a plain x.
TEST(launcher_command_line, splits_by_the_windows_rules) {
	const SplitCase cases[] = {
		{ L"MirnOstrel.exe", { L"MirnOstrel.exe" } },
		{ L"\"C:\\Program Files\\Mirn\\MirnOstrel.exe\" a b", { L"C:\\Program Files\\Mirn\\MirnOstrel.exe", L"a", L"b" } },
		// In the program name quotes only toggle and backslashes are plain characters.
		{ L"C:\\a\\\"b c\"\\x.exe d", { L"C:\\a\\b c\\x.exe", L"d" } },
		{ L"\"C:\\a b\"x.exe y", { L"C:\\a bx.exe", L"y" } },
		// A leading blank ends an empty program name at once.
		{ L" x a", { L"", L"x", L"a" } },
		{ L"x a\\\"b", { L"x", L"a\"b" } },
		{ L"x \"\"", { L"x", L"" } },
		{ L"x \"\" \"\"", { L"x", L"", L"" } },
		{ L"x a   \t ", { L"x", L"a" } },
		{ L"x\ta\t\tb", { L"x", L"a", L"b" } },
		{ L"x   a", { L"x", L"a" } },
		{ L"x \"a b\" c", { L"x", L"a b", L"c" } },
		{ L"x a\"b c\"d", { L"x", L"ab cd" } },
		// 2n backslashes and a quote: n backslashes, the quote toggles.
		{ L"x a\\\\\\\\\"b c\"", { L"x", L"a\\\\b c" } },
		// 2n + 1 backslashes and a quote: n backslashes and a literal quote.
		{ L"x a\\\\\\\"b", { L"x", L"a\\\"b" } },
		{ L"x a\\\\b c\\", { L"x", L"a\\\\b", L"c\\" } },
		{ L"x \"a\\\"b c\"", { L"x", L"a\"b c" } },
		{ L"x \"a\\\\\" b", { L"x", L"a\\", L"b" } },
		{ L"x \"a\tb\"", { L"x", L"a\tb" } },
		// The end of the line ends the last argument, quoted or not.
		{ L"x \"open end", { L"x", L"open end" } },
		// Inside quotes "" is a literal quote and the quoted state goes on.
		{ L"x \"a\"\"b c\"", { L"x", L"a\"b c" } },
		{ L"x \"\"\"\"", { L"x", L"\"" } },
		{ L"x \"a\"\"\"", { L"x", L"a\"" } },
		{ L"x \u00e4\u20ac \U0001F600", { L"x", L"\u00e4\u20ac", L"\U0001F600" } },
	};
	for (const SplitCase &c : cases) {
		// The second argument is the path for an empty line. No case here is empty, so "unused" in
		// a result would mean that the fallback was taken wrongly.
		EXPECT_EQ(mirn::split_command_line(c.line, L"unused"), c.expected) << "line: " << testing::PrintToString(std::wstring(c.line));
	}
}

// The path comes back whole, as one argument, and is not split at blanks or quotes.
TEST(launcher_command_line, empty_line_holds_only_the_program_path) {
	EXPECT_EQ(mirn::split_command_line(L"", L"C:\\Mirn\\MirnOstrel.exe"), Arguments{ L"C:\\Mirn\\MirnOstrel.exe" });
}

// The arguments leave out the engine, which the builder takes separately.
struct BuildCase {
	Arguments arguments;
	const wchar_t *expected_tail; // what follows the quoted engine path
};

TEST(launcher_command_line, builds_quoted_arguments) {
	const BuildCase cases[] = {
		{ {}, L"" },
		{ { L"" }, L" \"\"" },
		{ { L"plain" }, L" plain" },
		{ { L"a b" }, L" \"a b\"" },
		{ { L"a\tb" }, L" \"a\tb\"" },
		{ { L"a\"b" }, L" a\\\"b" },
		{ { L"a\\\"b" }, L" a\\\\\\\"b" },
		{ { L"a\\\\\"b" }, L" a\\\\\\\\\\\"b" },
		{ { L"a \"b" }, L" \"a \\\"b\"" },
		{ { L"a\\b c" }, L" \"a\\b c\"" },
		{ { L"a\\b" }, L" a\\b" },
		{ { L"a\\" }, L" a\\" },
		{ { L"a b\\" }, L" \"a b\\\\\"" },
		{ { L"a b\\\\" }, L" \"a b\\\\\\\\\"" },
		{ { L"\"" }, L" \\\"" },
		{ { L"\u00e4 \u20ac" }, L" \"\u00e4 \u20ac\"" },
		{ { L"x", L"", L"y z" }, L" x \"\" \"y z\"" },
	};
	for (const BuildCase &c : cases) {
		// The explicit wstring is needed because two wide character pointers cannot be added.
		EXPECT_EQ(mirn::build_child_command_line(L"C:\\E\\engine.exe", c.arguments), std::wstring(L"\"C:\\E\\engine.exe\"") + c.expected_tail)
				<< testing::PrintToString(c.arguments);
	}
}

// The engine path is quoted even without a blank, while the log path is quoted only when it needs
// it. The forward slashes of the layout's log path are kept.
TEST(launcher_command_line, engine_line_without_own_arguments) {
	const mirn::PortableLayout layout = mirn::portable_layout(L"E:\\Games\\Play");
	EXPECT_EQ(mirn::build_child_command_line(layout.engine, Arguments{ L"--log-file", layout.log_file }),
			L"\"E:\\Games\\Play\\bin\\MirnOstrelEngine.exe\" --log-file E:\\Games\\Play\\Data/logs/player.log");
}

TEST(launcher_command_line, log_path_under_a_root_with_a_space_is_quoted) {
	const mirn::PortableLayout layout = mirn::portable_layout(L"D:\\My Games");
	EXPECT_EQ(mirn::build_child_command_line(layout.engine, Arguments{ L"--log-file", layout.log_file }),
			L"\"D:\\My Games\\bin\\MirnOstrelEngine.exe\" --log-file \"D:\\My Games\\Data/logs/player.log\"");
}

TEST(launcher_command_line, own_argument_is_written_as_it_was_given) {
	const Arguments own = mirn::split_command_line(L"MirnOstrel.exe a\\\"b", L"unused");
	// Must stop the test on a mismatch, since begin() + 1 below needs at least the program name.
	ASSERT_EQ(own, (Arguments{ L"MirnOstrel.exe", L"a\"b" }));
	EXPECT_EQ(mirn::build_child_command_line(L"E.exe", Arguments(own.begin() + 1, own.end())), L"\"E.exe\" a\\\"b");
}

// Joins up to eight pieces, mostly characters with a meaning in quoting. Single and double
// backslashes next to each other give odd and even runs before a quote: one, two and a quote make
// three backslashes and a quote. Zero pieces give the empty argument.
std::wstring random_argument(std::mt19937 &r_random) {
	static const std::wstring pieces[] = { L"a", L"Z", L"\"", L"\\", L"\\\\", L" ", L"\t", L"=", L"\u00e4", L"\u20ac", L"\U0001F600", L"--x" };
	std::uniform_int_distribution<int> length(0, 8);
	// Both bounds are inclusive, hence the - 1.
	std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
	std::wstring argument;
	for (int i = length(r_random); i > 0; --i) {
		argument += pieces[piece(r_random)];
	}
	return argument;
}

// Checks that building and splitting are inverse to each other, for zero to six arguments. The
// engine path holds a blank, so the program name is tested in quotes as well, and the fixed seed
// repeats the same trials on each run.
TEST(launcher_command_line, splitting_what_was_built_gives_the_arguments_back) {
	std::mt19937 random(20261219);
	std::uniform_int_distribution<int> count(0, 6);
	const std::wstring engine = L"C:\\Mirn Ostrel\\bin\\MirnOstrelEngine.exe";
	for (int trial = 0; trial < 5000; ++trial) {
		Arguments arguments;
		for (int i = count(random); i > 0; --i) {
			arguments.push_back(random_argument(random));
		}
		Arguments expected = { engine };
		expected.insert(expected.end(), arguments.begin(), arguments.end());
		const std::wstring line = mirn::build_child_command_line(engine, arguments);
		// Stops at the first failing trial and prints its line, which is enough to reproduce it.
		ASSERT_EQ(mirn::split_command_line(line, L"unused"), expected) << "line: " << testing::PrintToString(line);
	}
}

} // namespace
