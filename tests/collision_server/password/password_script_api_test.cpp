// The verifier as a script reaches it through the loaded library: its bound methods as
// registered, calls with engine values through the engine's call path, and an instance freed with
// its last reference while its worker runs.

#include "password/password_job_places.hpp"

#include "password_fixtures.hpp"
#include "password_test_support.hpp"

#include <test_host/bound_methods.hpp>
#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// Declared by hand with C linkage so that the test can hand the library's entry point to the
// engine host.
extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

using godot::Dictionary;
using godot::PackedByteArray;
using godot::String;
using godot::Variant;
using test_host::Engine;

// Googletest builds a new fixture for each test, so no test sees another's engine or log. The
// engine is declared first and therefore outlives the log watch.
class password_script_api : public ::testing::Test {
protected:
	void SetUp() override {
		// A fatal failure in SetUp skips the test body, so no test calls into a library that did
		// not load.
		ASSERT_TRUE(engine.loaded());
		engine.initialize_all();
	}

	Engine engine{ ostrel_collision_init };
	test_host::LogWatch log;
};

PackedByteArray bytes(std::string_view p_text) {
	PackedByteArray array;
	for (const char c : p_text) {
		// The cast keeps bytes from 0x80 up, such as the 0xE2 in the fixture password, as values
		// 128 to 255 even where char is signed.
		array.push_back(uint8_t(c));
	}
	return array;
}

TEST_F(password_script_api, binds_seven_methods_and_nothing_else) {
	using test_host::NO_RESULT;
	const std::vector<test_host::ExpectedMethod> verifier = {
		{ "start_hash", { { "password", Variant::PACKED_BYTE_ARRAY } }, Variant::DICTIONARY, false },
		{ "start_verify", { { "password", Variant::PACKED_BYTE_ARRAY }, { "verifier", Variant::STRING } }, Variant::DICTIONARY, false },
		{ "take_result", {}, Variant::DICTIONARY, false },
		{ "info", {}, Variant::DICTIONARY, true },
		{ "busy", {}, Variant::BOOL, true },
		{ "cancel", {}, NO_RESULT, false },
		{ "close", {}, NO_RESULT, false },
	};
	EXPECT_THAT(test_host::bound_method_differences("OstrelPasswordVerifier", verifier), testing::IsEmpty());
	// An unregistered class falls back to a default record, so the comparison fails instead of an
	// empty optional being read.
	EXPECT_EQ(Engine::class_info("OstrelPasswordVerifier").value_or(test_host::ClassRecord()).parent, "RefCounted");
}

TEST_F(password_script_api, verifies_through_the_call_path) {
	const Variant verifier = Engine::create("OstrelPasswordVerifier");
	ASSERT_EQ(verifier.get_type(), Variant::OBJECT);
	// The length is passed because a string_view does not promise a terminating NUL.
	const String fixture = String::utf8(password_test::NATIVE_MADE_VERIFIER.data(), int64_t(password_test::NATIVE_MADE_VERIFIER.size()));
	const Dictionary started = Engine::call(verifier, "start_verify", bytes(password_test::FIXTURE_PASSWORD), fixture);
	EXPECT_TRUE(bool(started["ok"]));
	EXPECT_EQ(int64_t(started["job_id"]), 1);
	// This holds even if the worker has already finished: the object stays busy until its result
	// is taken.
	EXPECT_TRUE(bool(Engine::call(verifier, "busy")));

	Dictionary result;
	ASSERT_TRUE(password_test::wait_until([&] {
		// Taking a ready result also removes it, so the dictionary is kept outside the lambda for
		// the checks that follow.
		result = Engine::call(verifier, "take_result");
		return bool(result["ready"]);
	}));
	EXPECT_TRUE(bool(result["ok"]));
	EXPECT_TRUE(bool(result["matched"]));
	EXPECT_FALSE(bool(Engine::call(verifier, "busy")));
	EXPECT_EQ(int64_t(Dictionary(Engine::call(verifier, "info"))["active_jobs"]), 0);
	// Nothing runs any more; both calls must pass on an idle object without logging.
	Engine::call(verifier, "cancel");
	Engine::call(verifier, "close");
	EXPECT_TRUE(log.empty());
}

TEST_F(password_script_api, the_last_reference_ends_a_running_job) {
	for (int round = 0; round < password_test::ROUNDS_WHILE_JOBS_RUN; ++round) {
		// Counted before the verifier exists, so the count after the block shows whether dropping
		// it freed everything made in between.
		const size_t objects_before = test_host::live_object_count();
		{
			const Variant verifier = Engine::create("OstrelPasswordVerifier");
			const Dictionary started = Engine::call(verifier, "start_hash", bytes("dropped"));
			EXPECT_TRUE(bool(started["ok"]));
			// Read before take_result: if no result is ready afterwards, the job still held its
			// place at this moment, and the count must be 1.
			const int32_t active = ostrel::password::active_password_jobs();
			if (bool(Dictionary(Engine::call(verifier, "take_result"))["ready"])) {
				continue; // the job ended before the reference could be dropped while it ran
			}
			EXPECT_EQ(active, 1);
		}
		EXPECT_EQ(test_host::live_object_count(), objects_before);
		// No waiting here: the worker must have given its place back by the time the last
		// reference is gone.
		EXPECT_EQ(ostrel::password::active_password_jobs(), 0);
		EXPECT_TRUE(log.empty());
		// One round that dropped a running job is enough.
		return;
	}
	// Without this, a run in which the job always finished early would pass with nothing tested.
	FAIL() << "the job ended before its verifier was dropped in every round";
}

} // namespace
