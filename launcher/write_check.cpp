/*
 * Creates a probe file under the first free name and answers with the outcome of deleting it.
 * run_write_check moves on to the next name only when one is taken; another error ends the check.
 */
#include "write_check.hpp"

#include "folder_layout.hpp"

#include <windows.h>

namespace mirn {

namespace {

bool name_exists(std::uint32_t p_error) {
	return p_error == ERROR_FILE_EXISTS || p_error == ERROR_ALREADY_EXISTS;
}

StepFailure delete_probe(const std::wstring &p_path, ProbeFiles &r_files) {
	const std::uint32_t error = r_files.remove(p_path);
	if (error == ERROR_SUCCESS) {
		return std::nullopt;
	}
	if (error != ERROR_ACCESS_DENIED) {
		return StartFailure::os_error(error);
	}
	// This answers only a bool, so a failed second try is reported with the first one's
	// access-denied code.
	if (r_files.remove_refused(p_path)) {
		return std::nullopt;
	}
	return StartFailure::os_error(ERROR_ACCESS_DENIED);
}

} // namespace

StepFailure run_write_check(std::wstring_view p_data_folder, std::uint32_t p_process_id, ProbeFiles &r_files) {
	for (std::uint32_t attempt = 0; attempt < write_check_attempts; ++attempt) {
		const std::wstring probe = append_path(p_data_folder, probe_file_name(p_process_id, attempt));
		const std::uint32_t error = r_files.create_new(probe);
		if (name_exists(error)) {
			continue;
		}
		if (error != ERROR_SUCCESS) {
			return StartFailure::os_error(error);
		}
		return delete_probe(probe, r_files);
	}
	// Reached only when all 128 names were taken.
	return StartFailure::fixed_text(text_cannot_allocate_write_check_file);
}

} // namespace mirn
