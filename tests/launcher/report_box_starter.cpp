// Starts MirnOstrel.exe from a package folder without its engine, so that it shows its report box,
// and leaves the box to the keyboard of the display. Ends with the launcher's exit code.
// report_box_under_xvfb.sh runs it.

#include "launcher_driver.hpp"

#include <cstdio>

int wmain() {
	const launcher_test::PackageFolder package(false);
	launcher_test::LaunchOptions options;
	options.take_report_box = false;
	const launcher_test::LaunchResult result = launcher_test::run_launcher(package, options);
	std::printf("the launcher ended with %lu\n", result.exit_code);
	return static_cast<int>(result.exit_code);
}
