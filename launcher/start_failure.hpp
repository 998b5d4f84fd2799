#pragma once

// The value every launch step yields when it cannot go on: a Windows error code or one of the
// fixed texts below. The start-failure report turns it into the one message the player sees.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace mirn {

inline constexpr std::string_view text_cannot_locate_launcher_folder = "Cannot locate the launcher directory.";
inline constexpr std::string_view text_cannot_allocate_write_check_file = "Cannot allocate a temporary write-check file.";
inline constexpr std::string_view text_engine_missing =
		"The game executable is missing from bin. Extract the complete ZIP before starting.";

class StartFailure {
public:
	static StartFailure os_error(std::uint32_t p_code) { return StartFailure(p_code); }
	static StartFailure fixed_text(std::string_view p_text) { return StartFailure(p_text); }

	bool is_os_error() const { return std::holds_alternative<std::uint32_t>(content); }
	std::uint32_t code() const { return std::get<std::uint32_t>(content); }
	std::string_view text() const { return std::get<std::string_view>(content); }

private:
	explicit StartFailure(std::variant<std::uint32_t, std::string_view> p_content) :
			content(p_content) {}

	std::variant<std::uint32_t, std::string_view> content;
};

// What a step hands to the next one, or the failure that ends the launch.
template <typename T>
class StepResult {
public:
	StepResult(T p_value) :
			content(std::in_place_index<0>, std::move(p_value)) {}
	StepResult(StartFailure p_failure) :
			content(std::in_place_index<1>, p_failure) {}

	bool failed() const { return content.index() == 1; }
	const StartFailure &failure() const { return std::get<1>(content); }
	T &value() { return std::get<0>(content); }
	const T &value() const { return std::get<0>(content); }

private:
	std::variant<T, StartFailure> content;
};

// A step that hands nothing on: no value means it succeeded.
using StepFailure = std::optional<StartFailure>;

} // namespace mirn
