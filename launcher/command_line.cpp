#include "command_line.hpp"

namespace mirn {

namespace {

bool is_blank(wchar_t p_char) {
	return p_char == L' ' || p_char == L'\t';
}

std::size_t skip_blanks(std::wstring_view p_line, std::size_t p_at) {
	while (p_at < p_line.size() && is_blank(p_line[p_at])) {
		++p_at;
	}
	return p_at;
}

// The program name: up to the first blank outside quotes; quotes only toggle, backslashes are plain.
std::size_t read_program_name(std::wstring_view p_line, std::wstring &r_name) {
	bool quoted = false;
	std::size_t at = 0;
	for (; at < p_line.size(); ++at) {
		const wchar_t c = p_line[at];
		if (c == L'"') {
			quoted = !quoted;
		} else if (is_blank(c) && !quoted) {
			break;
		} else {
			r_name += c;
		}
	}
	return at;
}

// One argument starting at p_at (not a blank); returns the position just past it.
std::size_t read_argument(std::wstring_view p_line, std::size_t p_at, std::wstring &r_argument) {
	bool quoted = false;
	while (p_at < p_line.size()) {
		const wchar_t c = p_line[p_at];
		if (c == L'\\') {
			std::size_t run = 0;
			while (p_at < p_line.size() && p_line[p_at] == L'\\') {
				++run;
				++p_at;
			}
			if (p_at < p_line.size() && p_line[p_at] == L'"') {
				r_argument.append(run / 2, L'\\');
				if (run % 2 == 1) {
					r_argument += L'"';
					++p_at;
				}
			} else {
				r_argument.append(run, L'\\');
			}
		} else if (c == L'"') {
			if (quoted && p_at + 1 < p_line.size() && p_line[p_at + 1] == L'"') {
				r_argument += L'"';
				p_at += 2;
			} else {
				quoted = !quoted;
				++p_at;
			}
		} else if (is_blank(c) && !quoted) {
			break;
		} else {
			r_argument += c;
			++p_at;
		}
	}
	return p_at;
}

// Wrapped in quotes when empty or holding a blank; quotes are escaped, and so are the backslashes
// that would otherwise escape them.
void append_quoted_argument(std::wstring &r_line, std::wstring_view p_argument) {
	const bool wrapped = p_argument.empty() || p_argument.find_first_of(L" \t") != std::wstring_view::npos;
	if (wrapped) {
		r_line += L'"';
	}
	std::size_t backslashes = 0;
	for (const wchar_t c : p_argument) {
		if (c == L'\\') {
			++backslashes;
			continue;
		}
		if (c == L'"') {
			// n backslashes before a quote become 2n + 1 and the quote.
			r_line.append(2 * backslashes + 1, L'\\');
		} else {
			r_line.append(backslashes, L'\\');
		}
		backslashes = 0;
		r_line += c;
	}
	if (wrapped) {
		// The closing quote must not be escaped by the argument's own trailing backslashes.
		r_line.append(2 * backslashes, L'\\');
		r_line += L'"';
	} else {
		r_line.append(backslashes, L'\\');
	}
}

} // namespace

std::vector<std::wstring> split_command_line(std::wstring_view p_line, std::wstring_view p_program_path) {
	std::vector<std::wstring> arguments(1);
	if (p_line.empty()) {
		arguments[0] = p_program_path;
		return arguments;
	}
	std::size_t at = skip_blanks(p_line, read_program_name(p_line, arguments[0]));
	while (at < p_line.size()) {
		std::wstring argument;
		at = skip_blanks(p_line, read_argument(p_line, at, argument));
		arguments.push_back(std::move(argument));
	}
	return arguments;
}

std::wstring build_child_command_line(std::wstring_view p_engine_path, std::span<const std::wstring> p_arguments) {
	std::wstring line = L"\"";
	line += p_engine_path;
	line += L'"';
	for (const std::wstring &argument : p_arguments) {
		line += L' ';
		append_quoted_argument(line, argument);
	}
	return line;
}

} // namespace mirn
