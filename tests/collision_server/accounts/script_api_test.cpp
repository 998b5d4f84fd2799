// The lease and the journal as a script reaches them: their bound methods as registered, calls
// through the engine's call path with engine values, and instances freed with their last reference.

#include "support/result_text.hpp"
#include "support/scratch_folder.hpp"

#include <test_host/bound_methods.hpp>
#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The library's entry point, declared by hand with C linkage so that the fixture can pass it to
// Engine.
extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

using godot::PackedByteArray;
using godot::String;
using godot::Variant;
using ostrel::accounts::testing::result_text;
using ostrel::accounts::testing::ScratchFolder;
using test_host::Engine;
using testing::IsEmpty;

// Gives each test its own engine and scratch folder. Variants local to a test body are destroyed
// before these members, so the objects they hold are released while the engine still exists.
class accounts_script_api : public ::testing::Test {
protected:
	// A failed ASSERT in SetUp keeps gtest from running the test body, so no test calls into an
	// engine that did not load.
	void SetUp() override {
		ASSERT_TRUE(engine.loaded());
		engine.initialize_all();
	}

	Engine engine{ ostrel_collision_init };
	ScratchFolder folder;
};

TEST_F(accounts_script_api, BoundMethods) {
	using test_host::NO_RESULT;
	const std::vector<test_host::ExpectedMethod> lease = {
		{ "acquire", { { "path", Variant::STRING } }, Variant::DICTIONARY, false },
		{ "is_held", {}, Variant::BOOL, true },
		{ "close", {}, NO_RESULT, false },
	};
	const std::vector<test_host::ExpectedMethod> journal = {
		{ "open", { { "directory", Variant::STRING }, { "create", Variant::BOOL } }, Variant::DICTIONARY, false },
		{ "read", {}, Variant::DICTIONARY, false },
		{ "append", { { "bytes", Variant::PACKED_BYTE_ARRAY }, { "expected_size", Variant::INT } }, Variant::DICTIONARY, false },
		{ "close", {}, NO_RESULT, false },
	};
	// The helper answers a list of differences, so a failure prints which methods deviate instead
	// of a bare mismatch.
	EXPECT_THAT(test_host::bound_method_differences("OstrelCheckpointLease", lease), IsEmpty());
	EXPECT_THAT(test_host::bound_method_differences("OstrelAccountJournal", journal), IsEmpty());
	for (const char *name : { "OstrelCheckpointLease", "OstrelAccountJournal" }) {
		// class_info answers an optional; value_or puts a default record in place of a class that
		// is not registered, so the lookup does not read an empty optional.
		EXPECT_EQ(Engine::class_info(name).value_or(test_host::ClassRecord()).parent, "RefCounted") << name;
	}
}

TEST_F(accounts_script_api, JournalAndLeaseThroughScriptCalls) {
	// Watches from before the first call until after the inner block, so errors logged while the
	// journal and the lease are being freed count too.
	test_host::LogWatch log;
	const String directory = folder.make_folder("accounts");
	{
		const Variant journal = Engine::create("OstrelAccountJournal");
		EXPECT_EQ(result_text(Engine::call(journal, "open", directory, true)), R"({"ok": true})");
		PackedByteArray bytes;
		bytes.push_back(7);
		bytes.push_back(8);
		bytes.push_back(9);
		// The second argument is the size the caller believes the journal has. It was just
		// created, so 0 matches and the 3 bytes bring it to 3.
		EXPECT_EQ(result_text(Engine::call(journal, "append", bytes, 0)), R"({"ok": true, "size": 3})");
		// The same call again is stale, since the size is now 3 and not 0. It must be refused
		// without writing, which the 3 bytes read back below confirm.
		EXPECT_EQ(result_text(Engine::call(journal, "append", bytes, 0)), R"({"ok": false, "reason": "account_journal_changed"})");
		EXPECT_TRUE(Engine::try_call(journal, "close").ok());
		// With create false the open has to find the file made above, so the read that follows
		// shows what survived the close.
		EXPECT_EQ(result_text(Engine::call(journal, "open", directory, false)), R"({"ok": true})");
		const Variant read = Engine::call(journal, "read");
		EXPECT_EQ(result_text(read), R"({"ok": true, "bytes": <3 bytes>})");
		// result_text shows only the length of a byte array, so the contents need a comparison of
		// their own.
		EXPECT_EQ(PackedByteArray(godot::Dictionary(read)["bytes"]), bytes);

		const Variant lease = Engine::create("OstrelCheckpointLease");
		EXPECT_FALSE(bool(Engine::call(lease, "is_held")));
		// The open journal holds its own lease on this lock file, so a second lease is turned
		// away; 32 is ERROR_SHARING_VIOLATION.
		EXPECT_EQ(result_text(Engine::call(lease, "acquire", folder.text("accounts/.accounts.lock"))),
				R"({"ok": false, "reason": "checkpoint_in_use", "os_error": 32})");
		// The refused attempt must leave the lease object usable: the same one now takes a
		// different file.
		EXPECT_EQ(result_text(Engine::call(lease, "acquire", folder.text("checkpoint.lock"))), R"({"ok": true})");
		EXPECT_TRUE(bool(Engine::call(lease, "is_held")));
	}
	EXPECT_TRUE(log.empty());
}

TEST_F(accounts_script_api, LastReferenceFreesTheJournalAndItsLease) {
	const String directory = folder.make_folder("accounts");
	// Counted before the journal exists, so the checks below depend only on what this test adds.
	const size_t before = test_host::live_object_count();
	Variant journal = Engine::create("OstrelAccountJournal");
	ASSERT_EQ(result_text(Engine::call(journal, "open", directory, true)), R"({"ok": true})");
	EXPECT_EQ(test_host::live_object_count(), before + 2); // the journal and its own lease

	// Drops the only reference without calling close, so freeing the object has to release
	// everything by itself.
	journal = Variant();
	EXPECT_EQ(test_host::live_object_count(), before);
	const Variant next = Engine::create("OstrelAccountJournal");
	// Opening the same folder again succeeds only if the freed journal's lease let go of its lock
	// file.
	EXPECT_EQ(result_text(Engine::call(next, "open", directory, false)), R"({"ok": true})");
}

} // namespace
