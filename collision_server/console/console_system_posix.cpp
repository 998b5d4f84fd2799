#include "console/console_system.hpp"

namespace ostrel::console {

namespace {

// Off Windows the console has no standard input to read: opening fails before any other call.
class NoConsoleSystem final : public ConsoleSystem {
public:
	Handle standard_input() override { return nullptr; }
	Handle standard_output() override { return nullptr; }
	uint32_t file_type(Handle) override { return k_file_type_unknown; }
	bool set_ctrl_handler(bool) override { return false; }
	CallResult pending_input_events(Handle) override { return {}; }
	CallResult read_input_records(Handle, InputRecord *, uint32_t) override { return {}; }
	void write_console(Handle, std::u16string_view) override {}
	CallResult peek_pipe(Handle) override { return {}; }
	CallResult read_file(Handle, uint8_t *, uint32_t) override { return {}; }
};

} // namespace

ConsoleSystem &platform_console_system() {
	static NoConsoleSystem system;
	return system;
}

} // namespace ostrel::console
