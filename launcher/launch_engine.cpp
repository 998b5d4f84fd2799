/*
 * Runs the start sequence as a chain in which the first failing step ends the launch. The
 * launcher's location fixes the folder layout, and the folders are created before the write check
 * runs in the data folder. The command line, environment and working folder are then gathered into
 * one start record for the engine. Its exit code or the failure travels back to launch_engine,
 * which ends this process accordingly.
 */
#include "launch_engine.hpp"

#include "command_line.hpp"
#include "environment_block.hpp"
#include "folder_layout.hpp"
#include "start_error.hpp"
#include "win32_engine_process.hpp"
#include "win32_folders.hpp"

#include <windows.h>

namespace mirn {

namespace {

constexpr std::uint32_t start_failure_exit_code = 1;

// Stops at the first folder that cannot be created; folders made before it are not removed.
StepFailure prepare_folders(const PortableLayout &p_layout) {
	for (const std::wstring *folder : { &p_layout.data, &p_layout.logs, &p_layout.temp }) {
		if (StepFailure failure = create_folder_tree(*folder)) {
			return failure;
		}
	}
	return std::nullopt;
}

std::vector<std::wstring> child_arguments(const PortableLayout &p_layout, std::vector<std::wstring> p_own_arguments) {
	std::vector<std::wstring> arguments = { L"--log-file", p_layout.log_file };
	arguments.insert(arguments.end(), std::make_move_iterator(p_own_arguments.begin()),
			std::make_move_iterator(p_own_arguments.end()));
	return arguments;
}

// Prepares the portable folder, starts the engine and waits for it: the engine's exit code, or the
// failure that stopped the launch.
StepResult<std::uint32_t> run_launch() {
	const StepResult<LauncherLocation> location = locate_root();
	if (location.failed()) {
		return location.failure();
	}
	const PortableLayout layout = portable_layout(location.value().root);
	if (StepFailure failure = prepare_folders(layout)) {
		return *failure;
	}
	Win32ProbeFiles probe_files;
	if (StepFailure failure = run_write_check(layout.data, GetCurrentProcessId(), probe_files)) {
		return *failure;
	}
	if (!is_present_file(layout.engine)) {
		return StartFailure::fixed_text(text_engine_missing);
	}

	EngineStart start;
	start.engine_path = layout.engine;
	// launcher_arguments leaves out the launcher's own program name, and the engine path takes its
	// place at the front of the line.
	start.command_line = build_child_command_line(layout.engine,
			child_arguments(layout, launcher_arguments(location.value().executable)));
	start.environment_block = build_environment_block(launcher_environment(), portable_variables(layout));
	start.working_folder = layout.root;
	return run_engine(start);
}

} // namespace

void launch_engine() {
	const StepResult<std::uint32_t> outcome = run_launch();
	if (!outcome.failed()) {
		// ExitProcess does not return, so the lines below run only for a failure.
		ExitProcess(outcome.value());
	}
	show_start_error(format_start_error(outcome.failure()));
	ExitProcess(start_failure_exit_code);
}

} // namespace mirn
