/*
 * Runs Windows-only logic on fuzzing bytes. FuzzedConsole puts a System in place of the console
 * system, so that the console code's queries are answered from the byte source, while
 * run_path_logic_step() gives one text to the path functions and records a malformed answer as a
 * fault. The byte source is held by reference and must outlive the FuzzedConsole.
 */
#include "win32_logic.hpp"

#include "accounts/extended_length_path.hpp"
#include "accounts/store_path_checks.hpp"
#include "console/console_system.hpp"

#include <string>

using namespace godot;

namespace fuzz {

struct FuzzedConsole::System final : ostrel::console::ConsoleSystem {
	explicit System(ByteSource &p_bytes) :
			bytes(p_bytes) {}

	// The non-null value is only a token: the methods below ignore the handle they are given.
	ostrel::console::Handle handle() { return bytes.chance(16) ? nullptr : reinterpret_cast<ostrel::console::Handle>(uintptr_t(0x40)); }
	ostrel::console::CallResult result(uint32_t p_most) {
		ostrel::console::CallResult answer;
		answer.ok = !bytes.chance(24);
		// p_most itself can be drawn, and the sum is made in size_t so that the largest uint32_t
		// does not wrap to 0. The readers pass their capacity, so their loops stay within the
		// caller's buffer, and a failed call has count 0 and writes nothing.
		answer.count = answer.ok ? uint32_t(bytes.below(size_t(p_most) + 1)) : 0;
		answer.error = answer.ok ? 0 : (bytes.chance(128) ? ostrel::console::k_error_broken_pipe : uint32_t(bytes.bits(1)));
		return answer;
	}

	ostrel::console::Handle standard_input() override { return handle(); }
	ostrel::console::Handle standard_output() override { return handle(); }
	uint32_t file_type(ostrel::console::Handle) override { return uint32_t(bytes.below(5)); }
	bool set_ctrl_handler(bool) override { return !bytes.chance(16); }
	// Drawn apart from the later read, so the announced number and the records delivered may
	// disagree.
	ostrel::console::CallResult pending_input_events(ostrel::console::Handle) override { return result(bytes.chance(16) ? 100000 : 40); }
	ostrel::console::CallResult read_input_records(ostrel::console::Handle, ostrel::console::InputRecord *r_records, uint32_t p_capacity) override {
		const ostrel::console::CallResult answer = result(p_capacity);
		for (uint32_t i = 0; i < answer.count; i++) {
			r_records[i].key_event = !bytes.chance(32);
			r_records[i].key_down = !bytes.chance(64);
			r_records[i].repeat_count = bytes.chance(32) ? uint16_t(bytes.bits(2)) : uint16_t(bytes.below(3));
			// Gives a surrogate from 0xD800 to 0xDFFF, paired or not, a control character below
			// 32, or any unit.
			r_records[i].unit = bytes.chance(32) ? char16_t(0xD800 + bytes.below(0x800)) : bytes.chance(32) ? char16_t(bytes.below(32)) : char16_t(bytes.bits(2));
		}
		return answer;
	}
	void write_console(ostrel::console::Handle, std::u16string_view) override {}
	ostrel::console::CallResult peek_pipe(ostrel::console::Handle) override { return result(bytes.chance(16) ? 1u << 20 : 10000); }
	ostrel::console::CallResult read_file(ostrel::console::Handle, uint8_t *r_bytes, uint32_t p_length) override {
		const ostrel::console::CallResult answer = result(p_length);
		for (uint32_t i = 0; i < answer.count; i++) {
			r_bytes[i] = bytes.byte();
		}
		return answer;
	}

	ByteSource &bytes;
};

FuzzedConsole::FuzzedConsole(ByteSource &p_bytes) :
		system(new System(p_bytes)) {
	ostrel::console::replace_console_system(system);
}

FuzzedConsole::~FuzzedConsole() {
	// Uninstalled before the delete, or the console code would keep a pointer to a destroyed
	// object.
	ostrel::console::replace_console_system(nullptr);
	delete system;
}

void run_path_logic_step(ByteSource &p_bytes, ValueMaker &p_values, std::vector<std::string> &r_faults) {
	const String path = p_values.text();
	const std::string shown = path.utf8().get_data();
	switch (p_bytes.below(2)) {
		case 0: {
			// A name the checks accept reaches CreateFileW in extended-length form, NUL-free.
			if (ostrel::accounts::is_valid_lock_path(path) || ostrel::accounts::is_valid_accounts_directory(path)) {
				const std::u16string name = ostrel::accounts::to_extended_length_path(path);
				// rfind() with position 0 tests only the prefix. A slash counts as malformed
				// because Windows does not turn it into a backslash in this form.
				if (name.rfind(u"\\\\?\\", 0) != 0 || name.find(u'\0') != std::u16string::npos || name.find(u'/') != std::u16string::npos) {
					r_faults.push_back("the extended-length name of \"" + shown + "\" is malformed");
				}
			}
			break;
		}
		default: {
			// This function gets the text without the checks of the other case. Building the
			// string from a pointer ends it at the first U+0000, so no such character is looked
			// for below.
			const std::u16string form = ostrel::accounts::extended_length_form(std::u16string(reinterpret_cast<const char16_t *>(path.utf16().get_data())));
			if (form.rfind(u"\\\\?\\", 0) != 0 || form.find(u'/') != std::u16string::npos) {
				r_faults.push_back("the extended-length form of \"" + shown + "\" is malformed");
			}
			break;
		}
	}
}

} // namespace fuzz
