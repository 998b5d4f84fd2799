// The console as a script reaches it through the loaded library: its bound methods as registered,
// and, off Windows, the answer that there is no standard input to read.

#include <test_host/bound_methods.hpp>
#include <test_host/engine.hpp>

#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

// Declared by hand with C linkage; Engine receives it as the entry point to load.
extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

using godot::Dictionary;
using godot::String;
using godot::Variant;
using test_host::Engine;

// Each test builds a new engine, so no console object or class registration is carried over
// through the fixture.
class console_script_api : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(engine.loaded());
		engine.initialize_all();
	}

	Engine engine{ ostrel_collision_init };
};

TEST_F(console_script_api, binds_open_poll_and_close) {
	// The last field of poll lists its default arguments: a script that calls poll() without a
	// value asks for at most 4096 bytes.
	const std::vector<test_host::ExpectedMethod> console = {
		{ "open", {}, Variant::DICTIONARY, false },
		{ "poll", { { "max_bytes", Variant::INT } }, Variant::DICTIONARY, false, { Variant(int64_t(4096)) } },
		{ "close", {}, test_host::NO_RESULT, false },
	};
	EXPECT_THAT(test_host::bound_method_differences("OstrelServerConsole", console), testing::IsEmpty());
	EXPECT_EQ(Engine::class_info("OstrelServerConsole").value_or(test_host::ClassRecord()).parent, "RefCounted");
}

TEST_F(console_script_api, poll_answers_not_owned_through_the_call_path) {
	const Variant console = Engine::create("OstrelServerConsole");
	// Stops here if creation gave no object, since the calls below need one.
	ASSERT_EQ(console.get_type(), Variant::OBJECT);
	// Called without max_bytes, so the bound default has to be filled in on the way. The console
	// was never opened, and poll must say so in its answer rather than fail as a call.
	const Dictionary polled = Engine::call(console, "poll");
	EXPECT_FALSE(bool(polled["ok"]));
	EXPECT_EQ(String(polled["reason"]), String("server_console_not_owned"));
	// Closing a console that was never opened is allowed and answers nothing, which arrives as a
	// nil Variant.
	EXPECT_EQ(Variant(Engine::call(console, "close")).get_type(), Variant::NIL);
}

#ifndef _WIN32
TEST_F(console_script_api, off_windows_there_is_no_standard_input_to_open) {
	const Variant console = Engine::create("OstrelServerConsole");
	const Dictionary opened = Engine::call(console, "open");
	// Exactly the two entries checked below, so an additional one, such as an error code, would
	// fail the test.
	EXPECT_EQ(opened.size(), 2);
	EXPECT_FALSE(bool(opened["ok"]));
	EXPECT_EQ(String(opened["reason"]), String("server_console_stdin_unavailable"));
	// The failed open must not leave the console owned: a poll afterwards, here with an explicit
	// limit, answers the same as one before any open.
	EXPECT_EQ(String(Dictionary(Engine::call(console, "poll", int64_t(16)))["reason"]), String("server_console_not_owned"));
}
#endif

} // namespace
