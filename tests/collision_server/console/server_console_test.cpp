// The server console on a console system of the test's own: ownership, the poll's bounds and
// answers, typed input with its echo, pipe and file input, failures and the Ctrl flag.

#include "console/console_input.hpp"
#include "console/server_console.hpp"

#include "fake_console_system.hpp"

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console_test::FakeConsoleSystem;
using godot::Dictionary;
using godot::OstrelServerConsole;
using godot::PackedByteArray;
using godot::Ref;
using godot::String;
namespace console = ostrel::console;

// Drives OstrelServerConsole through the dictionaries that its open and poll return, with
// FakeConsoleSystem supplying the input and recording echo and handler calls. A test queues
// records or bytes on the fake, opens the console object, then passes each answer to polled if it
// should succeed or to reason_of if it should fail. Standard input has one owner across console
// objects and the interrupt flag is global, so a test relies on the earlier owner having been
// closed or destroyed. Failure tests usually poll once more afterwards, to show what was consumed
// and that ownership survived.
constexpr uint32_t k_error_invalid_handle = 6;

Ref<OstrelServerConsole> new_console() {
	Ref<OstrelServerConsole> made = memnew(OstrelServerConsole);
	return made;
}

// Joins the keys in the dictionary's insertion order, so comparing with "ok data eof interrupt"
// checks the order of the keys as well as which ones are there.
std::string keys_of(const Dictionary &p_result) {
	const godot::Array keys = p_result.keys();
	std::string text;
	for (int64_t i = 0; i < keys.size(); i++) {
		if (i > 0) {
			text += ' ';
		}
		// The buffer from utf8() lives only until the end of this statement; += copies it before
		// then.
		text += String(keys[i]).utf8().get_data();
	}
	return text;
}

// Any answer that is not exactly { ok: false, reason } comes back as "not a failure: " and its
// keys. That text equals no expected reason, so the comparison fails and shows what arrived
// instead. The value of ok is read only once the keys are known to match.
std::string reason_of(const Dictionary &p_result) {
	if (keys_of(p_result) != "ok reason" || bool(p_result["ok"])) {
		return "not a failure: " + keys_of(p_result);
	}
	return String(p_result["reason"]).utf8().get_data();
}

std::vector<uint8_t> bytes_of(const PackedByteArray &p_bytes) {
	return std::vector<uint8_t>(p_bytes.ptr(), p_bytes.ptr() + p_bytes.size());
}

std::vector<uint8_t> bytes_of(std::string_view p_text) {
	return std::vector<uint8_t>(p_text.begin(), p_text.end());
}

// The defaults describe a poll that found nothing, so Polled{} means no bytes, no end and no
// interrupt, and Polled{ {}, true } means the end of input without data.
struct Polled {
	std::vector<uint8_t> data;
	bool eof = false;
	bool interrupt = false;
	bool operator==(const Polled &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Polled. It prints the number of bytes, not the bytes, as a poll can return 65536 of them.
void PrintTo(const Polled &p_polled, std::ostream *r_out) {
	*r_out << "{" << p_polled.data.size() << " bytes, eof " << p_polled.eof << ", interrupt " << p_polled.interrupt << "}";
}

// A successful poll's answer; a failure fails the test.
Polled polled(const Dictionary &p_result) {
	// These are EXPECT checks because ASSERT cannot be used in a function that returns a value.
	// Execution goes on after a mismatch, which is why the fields below are fetched with defaults.
	EXPECT_EQ(keys_of(p_result), "ok data eof interrupt");
	EXPECT_TRUE(bool(p_result.get("ok", false))) << reason_of(p_result);
	return { bytes_of(PackedByteArray(p_result.get("data", PackedByteArray()))), bool(p_result.get("eof", false)),
		bool(p_result.get("interrupt", false)) };
}

class server_console : public ::testing::Test {
protected:
	// A failed ASSERT leaves only this helper, not the calling test, so the test's later polls
	// still run and may report failures of their own.
	void open_console() {
		const Dictionary opened = console_object->open();
		ASSERT_EQ(keys_of(opened), "ok");
		ASSERT_TRUE(bool(opened["ok"]));
	}

	// Declared before the console object so that it is destroyed after it: a console object that
	// still owns standard input then releases it, handler included, while this fake is still in
	// use.
	FakeConsoleSystem system;
	Ref<OstrelServerConsole> console_object = new_console();
};

TEST_F(server_console, one_object_owns_standard_input_at_a_time) {
	Ref<OstrelServerConsole> second = new_console();
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_not_owned");
	open_console();
	EXPECT_EQ(reason_of(console_object->open()), "server_console_already_owned");
	EXPECT_EQ(reason_of(second->open()), "server_console_already_owned");
	EXPECT_EQ(reason_of(second->poll()), "server_console_not_owned");
	second->close(); // not the owner: changes nothing
	EXPECT_EQ(polled(console_object->poll()), Polled{});

	console_object->close();
	console_object->close();
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_not_owned");
	EXPECT_EQ(keys_of(second->open()), "ok");
	EXPECT_EQ(reason_of(console_object->open()), "server_console_already_owned");
	second.unref(); // the destructor gives standard input back
	open_console();
	// Three opens succeeded: the first, the one by second, and the last. The two removals are the
	// first close and the destruction of second; the repeated close, the close by a non-owner and
	// the refused opens add nothing.
	EXPECT_EQ(system.handler_installs, 3);
	EXPECT_EQ(system.handler_removals, 2);
}

TEST_F(server_console, the_ctrl_handler_is_installed_only_while_a_console_is_owned) {
	EXPECT_FALSE(system.handler_installed());
	open_console();
	EXPECT_TRUE(system.handler_installed());
	console_object->close();
	EXPECT_FALSE(system.handler_installed());
	open_console();
	// This drops the only reference, so the destructor runs and must remove the handler just as
	// close does.
	console_object.unref();
	EXPECT_FALSE(system.handler_installed());
}

TEST_F(server_console, a_failed_open_changes_nothing) {
	system.has_input = false;
	EXPECT_EQ(reason_of(console_object->open()), "server_console_stdin_unavailable");
	system.has_input = true;
	system.input_type = console::k_file_type_unknown;
	EXPECT_EQ(reason_of(console_object->open()), "server_console_stdin_unavailable");
	// A pipe passes the type check, which leaves the handler as the only thing that can fail.
	system.input_type = console::k_file_type_pipe;
	system.handler_can_install = false;
	EXPECT_EQ(reason_of(console_object->open()), "server_console_signal_handler");
	EXPECT_EQ(system.handler_installs, 0);
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_not_owned");

	system.handler_can_install = true;
	open_console();
}

TEST_F(server_console, poll_takes_one_to_65536_bytes_and_4096_by_default) {
	system.input_type = console::k_file_type_disk;
	// 70000 is more than the 4096 + 1 + 65536 = 69633 bytes taken below, so each successful poll
	// is filled to its bound.
	system.bytes.assign(70000, 7);
	open_console();
	EXPECT_EQ(reason_of(console_object->poll(0)), "server_console_read_bound");
	EXPECT_EQ(reason_of(console_object->poll(-1)), "server_console_read_bound");
	EXPECT_EQ(reason_of(console_object->poll(65537)), "server_console_read_bound");
	// The bound is checked before the input is touched, so a refused poll consumes nothing.
	EXPECT_EQ(system.input_reads, 0);
	EXPECT_EQ(polled(console_object->poll()).data.size(), 4096u);
	EXPECT_EQ(polled(console_object->poll(1)).data.size(), 1u);
	EXPECT_EQ(polled(console_object->poll(65536)).data.size(), 65536u);
}

TEST_F(server_console, typed_keys_arrive_as_utf8_and_are_echoed) {
	open_console();
	system.type(u"ab\r");
	EXPECT_EQ(polled(console_object->poll()), (Polled{ { 0x61, 0x62, 0x0A } }));
	EXPECT_EQ(system.echoed, u"ab\r\n");

	system.echoed.clear();
	// The backspace reaches the reader as byte 0x08, while the echo steps back, writes a blank
	// over the character and steps back again.
	system.type(u"a\b\u00E4");
	EXPECT_EQ(polled(console_object->poll()), (Polled{ { 0x61, 0x08, 0xC3, 0xA4 } }));
	EXPECT_EQ(system.echoed, u"a\b \b\u00E4");
	EXPECT_EQ(polled(console_object->poll()), Polled{});
}

TEST_F(server_console, the_echo_goes_only_to_a_console) {
	system.output_type = console::k_file_type_pipe;
	open_console();
	system.type(u"ab");
	EXPECT_EQ(polled(console_object->poll()).data, bytes_of("ab"));
	EXPECT_EQ(system.echoed, u"");
}

TEST_F(server_console, a_character_split_across_two_batches_arrives_whole_with_the_second) {
	open_console();
	// D83D is the first half of a surrogate pair and has no UTF-8 form alone, so only "a" is
	// delivered. With DE00 it makes U+1F600, the four bytes F0 9F 98 80.
	system.type(u"a\xD83D");
	EXPECT_EQ(polled(console_object->poll()).data, bytes_of("a"));
	system.type(u"\xDE00");
	EXPECT_EQ(polled(console_object->poll()).data, bytes_of("\xF0\x9F\x98\x80"));
	// The carried half is dropped by close.
	system.type(u"\xD83D");
	EXPECT_EQ(polled(console_object->poll()).data, std::vector<uint8_t>{});
	console_object->close();
	open_console();
	system.type(u"\xDE00");
	// Had the half survived the close, it would have paired with DE00 and the poll would have
	// succeeded. A lone low half cannot be encoded and is answered with the same reason as text
	// that is too long.
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_read_bound");
}

TEST_F(server_console, at_most_128_records_are_taken_per_poll) {
	open_console();
	system.type(std::u16string(200, u'x'));
	EXPECT_EQ(polled(console_object->poll()).data.size(), 128u);
	EXPECT_EQ(polled(console_object->poll()).data.size(), 72u);
}

TEST_F(server_console, typed_text_that_does_not_fit_or_is_not_utf16_is_lost) {
	open_console();
	system.type(u"ab");
	// Two bytes do not fit in one. The records have already been taken by then, so the text is
	// gone and the next poll finds nothing; it is not echoed either.
	EXPECT_EQ(reason_of(console_object->poll(1)), "server_console_read_bound");
	EXPECT_TRUE(system.records.empty());
	EXPECT_EQ(system.echoed, u"");
	EXPECT_EQ(polled(console_object->poll(1)), Polled{});

	system.type(u"\u00E4"); // two bytes of UTF-8
	EXPECT_EQ(reason_of(console_object->poll(1)), "server_console_read_bound");
	// The literal is split because b is a hex digit and would otherwise be read as part of the
	// escape.
	system.type(u"a\xDE00" u"b");
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_read_bound");
	EXPECT_EQ(system.echoed, u"");
	system.type(u"ok");
	EXPECT_EQ(polled(console_object->poll()).data, bytes_of("ok"));
}

TEST_F(server_console, ctrl_z_ends_the_input_but_the_keys_of_its_batch_arrive) {
	open_console();
	// Unit 26 is Ctrl+Z. It marks the end without entering the text, and the b behind it is still
	// delivered.
	system.records = { FakeConsoleSystem::key_down(u'a'), FakeConsoleSystem::key_down(26), FakeConsoleSystem::key_down(u'b') };
	EXPECT_EQ(polled(console_object->poll()), (Polled{ bytes_of("ab"), true }));
	system.type(u"later");
	// Once the end was seen, polls answer without asking the system for input, so "later" stays
	// queued until the console is closed and opened again.
	const int reads = system.input_reads;
	EXPECT_EQ(polled(console_object->poll()), (Polled{ {}, true }));
	EXPECT_EQ(system.input_reads, reads);
	console_object->close();
	open_console();
	EXPECT_EQ(polled(console_object->poll()).data, bytes_of("later"));
}

TEST_F(server_console, ctrl_z_in_a_batch_too_long_to_deliver_still_ends_the_input) {
	open_console();
	// Sixteen bytes exceed the bound of 8, so the text is lost, but the end typed in the same
	// batch is remembered for the next poll.
	system.records = { FakeConsoleSystem::key_down(u'a', 16), FakeConsoleSystem::key_down(26) };
	EXPECT_EQ(reason_of(console_object->poll(8)), "server_console_read_bound");
	EXPECT_EQ(polled(console_object->poll()), (Polled{ {}, true }));
}

TEST_F(server_console, records_that_type_nothing_are_still_taken) {
	open_console();
	system.records = { FakeConsoleSystem::mouse_event(), FakeConsoleSystem::key_up(u'a'), FakeConsoleSystem::key_down(0) };
	EXPECT_EQ(polled(console_object->poll()), Polled{});
	EXPECT_TRUE(system.records.empty());
}

TEST_F(server_console, failed_console_reads_keep_ownership) {
	open_console();
	system.event_count_error = k_error_invalid_handle;
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_read");
	system.event_count_error = 0;
	system.type(u"a");
	system.read_records_error = k_error_invalid_handle;
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_read");
	system.read_records_error = 0;
	// The failing read removed no record, so the key is still queued and arrives without another
	// open.
	EXPECT_EQ(polled(console_object->poll()).data, bytes_of("a"));
}

TEST_F(server_console, pipe_polls_deliver_what_the_pipe_holds_then_the_end) {
	system.input_type = console::k_file_type_pipe;
	open_console();
	EXPECT_EQ(polled(console_object->poll()), Polled{});
	system.bytes.assign(10000, 0x5A);
	std::vector<size_t> sizes;
	for (int i = 0; i < 4; i++) {
		sizes.push_back(polled(console_object->poll()).data.size());
	}
	// 10000 = 4096 + 4096 + 1808. The fourth poll finds the pipe empty but its writer still there,
	// which is no data rather than the end.
	EXPECT_EQ(sizes, (std::vector<size_t>{ 4096, 4096, 1808, 0 }));
	system.writer_closed = true;
	EXPECT_EQ(polled(console_object->poll()), (Polled{ {}, true }));
	EXPECT_EQ(polled(console_object->poll()), (Polled{ {}, true }));
}

TEST_F(server_console, pipe_and_file_read_failures) {
	const struct {
		const char *name;
		uint32_t type;
		uint32_t peek_error;
		uint32_t read_error;
		const char *reason; // nullptr: the end of input
	} cases[] = {
		{ "peek fails", console::k_file_type_pipe, k_error_invalid_handle, 0, "server_console_read" },
		{ "peek finds the pipe broken", console::k_file_type_pipe, console::k_error_broken_pipe, 0, nullptr },
		{ "pipe read fails", console::k_file_type_pipe, 0, k_error_invalid_handle, "server_console_read" },
		{ "pipe read finds the pipe broken", console::k_file_type_pipe, 0, console::k_error_broken_pipe, nullptr },
		{ "file read fails", console::k_file_type_disk, 0, k_error_invalid_handle, "server_console_read" },
		{ "file read finds a broken pipe", console::k_file_type_disk, 0, console::k_error_broken_pipe, nullptr },
	};
	for (const auto &c : cases) {
		// Replaces the fixture's fake until the end of this pass, when its destructor puts that
		// one back. The console object is declared after it and so lets go of standard input
		// first.
		FakeConsoleSystem case_system;
		case_system.input_type = c.type;
		case_system.bytes.assign(10, 1);
		case_system.peek_error = c.peek_error;
		case_system.read_file_error = c.read_error;
		Ref<OstrelServerConsole> case_console = new_console();
		ASSERT_EQ(keys_of(case_console->open()), "ok") << c.name;
		const Dictionary answer = case_console->poll();
		if (c.reason != nullptr) {
			EXPECT_EQ(reason_of(answer), c.reason) << c.name;
			case_system.peek_error = 0;
			case_system.read_file_error = 0;
			// With the errors cleared, all ten bytes arrive without another open: the failure
			// neither consumed input nor gave up ownership.
			EXPECT_EQ(polled(case_console->poll()).data.size(), 10u) << c.name;
		} else {
			EXPECT_EQ(polled(answer), (Polled{ {}, true })) << c.name;
		}
	}
}

TEST_F(server_console, a_file_is_read_to_its_end) {
	system.input_type = console::k_file_type_disk;
	system.bytes.assign(5000, 3);
	open_console();
	EXPECT_EQ(polled(console_object->poll()).data.size(), 4096u);
	// A read shorter than the bound is not yet the end; only the next read, which returns zero
	// bytes, is. From then on the file is not read again.
	EXPECT_EQ(polled(console_object->poll()), (Polled{ std::vector<uint8_t>(904, 3), false }));
	EXPECT_EQ(polled(console_object->poll()), (Polled{ {}, true }));
	const int reads = system.input_reads;
	EXPECT_EQ(polled(console_object->poll()), (Polled{ {}, true }));
	EXPECT_EQ(system.input_reads, reads);
}

TEST_F(server_console, the_mode_is_taken_afresh_on_every_poll) {
	open_console();
	// The type changes without another open, and the poll follows it. The refusal of type 4 below
	// does not cost the ownership either.
	system.input_type = console::k_file_type_disk;
	system.bytes.assign(3, 9);
	EXPECT_EQ(polled(console_object->poll()).data, (std::vector<uint8_t>{ 9, 9, 9 }));
	system.input_type = 4; // FILE_TYPE_REMOTE and the like
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_stdin_unavailable");
	system.input_type = console::k_file_type_char;
	system.type(u"a");
	EXPECT_EQ(polled(console_object->poll()).data, bytes_of("a"));
}

TEST_F(server_console, an_interrupt_is_reported_by_exactly_one_poll) {
	console::console_interrupt_flag.store(1);
	open_console(); // a Ctrl+C from before the console was owned does not count
	EXPECT_FALSE(polled(console_object->poll()).interrupt);

	// Two events before a poll set the same flag, so they are reported once.
	EXPECT_TRUE(console::take_control_event(0));
	EXPECT_TRUE(console::take_control_event(0));
	EXPECT_TRUE(polled(console_object->poll()).interrupt);
	EXPECT_FALSE(polled(console_object->poll()).interrupt);
	EXPECT_TRUE(console::take_control_event(1));
	EXPECT_TRUE(polled(console_object->poll()).interrupt);
	for (const uint32_t other : { 2u, 5u, 6u }) { // close, log-off, shut-down
		EXPECT_FALSE(console::take_control_event(other));
	}
	EXPECT_FALSE(polled(console_object->poll()).interrupt);
}

TEST_F(server_console, a_failed_or_ended_poll_still_takes_the_interrupt) {
	open_console();
	system.event_count_error = k_error_invalid_handle;
	console::take_control_event(0);
	EXPECT_EQ(reason_of(console_object->poll()), "server_console_read");
	system.event_count_error = 0;
	// The failed poll had already cleared the flag, so the interrupt is not reported late.
	EXPECT_FALSE(polled(console_object->poll()).interrupt);

	system.type(u"\x1A");
	EXPECT_TRUE(polled(console_object->poll()).eof);
	console::take_control_event(1);
	// The end of input stops the reading, not the reporting of interrupts.
	EXPECT_EQ(polled(console_object->poll()), (Polled{ {}, true, true }));
	// A bound failure comes before the interrupt is taken.
	console::take_control_event(0);
	EXPECT_EQ(reason_of(console_object->poll(0)), "server_console_read_bound");
	EXPECT_TRUE(polled(console_object->poll()).interrupt);
}

} // namespace
