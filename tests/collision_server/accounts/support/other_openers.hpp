#pragma once

// What another opener of a held file meets: a reader that shares writing, and a writer.

#include <cstdint>
#include <filesystem>

namespace ostrel::accounts::testing {

struct OtherOpeners {
	bool reader_opened = false;
	uint32_t writer_error = 0; // 0 when the writer could open the file
};

OtherOpeners try_other_openers(const std::filesystem::path &p_file);

} // namespace ostrel::accounts::testing
