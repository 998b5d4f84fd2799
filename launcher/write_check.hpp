#pragma once

// Proof that the data folder can be written: one empty probe file is created and deleted again.

#include "start_failure.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace mirn {

inline constexpr std::uint32_t write_check_attempts = 128;

// The file operations the write check needs; each answers 0 or a Windows error code.
class ProbeFiles {
public:
	virtual ~ProbeFiles() = default;
	// Creates a new empty file and closes it at once; fails when the name exists.
	virtual std::uint32_t create_new(const std::wstring &p_path) = 0;
	virtual std::uint32_t remove(const std::wstring &p_path) = 0;
	// Deletes a file that a plain delete refused with access denied.
	virtual bool remove_refused(const std::wstring &p_path) = 0;
};

// Tries the probe names of attempts 0 to 127 of p_process_id in p_data_folder, skipping names that
// exist, until one probe is created and deleted.
StepFailure run_write_check(std::wstring_view p_data_folder, std::uint32_t p_process_id, ProbeFiles &r_files);

} // namespace mirn
