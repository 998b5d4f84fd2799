// The lease and the journal as a script reaches them: their bound methods as registered, calls
// through the engine's call path with engine values, and instances freed with their last reference.

#include "support/result_text.hpp"
#include "support/scratch_folder.hpp"

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace {

using godot::PackedByteArray;
using godot::String;
using godot::Variant;
using ostrel::accounts::testing::result_text;
using ostrel::accounts::testing::ScratchFolder;
using test_host::Engine;

class accounts_script_api : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(engine.loaded());
		engine.initialize_all();
	}

	Engine engine{ ostrel_collision_init };
	ScratchFolder folder;
};

struct ExpectedMethod {
	const char *name;
	std::vector<std::pair<std::string, Variant::Type>> arguments;
	Variant::Type result; // NIL: no result
	bool is_const;
};

void expect_methods(const char *p_class, const std::vector<ExpectedMethod> &p_expected) {
	const std::optional<test_host::ClassRecord> record = Engine::class_info(p_class);
	ASSERT_TRUE(record.has_value()) << p_class;
	EXPECT_EQ(record->parent, "RefCounted");
	ASSERT_EQ(record->methods.size(), p_expected.size()) << p_class;
	for (size_t i = 0; i < p_expected.size(); i++) {
		const test_host::MethodRecord &method = record->methods[i];
		const ExpectedMethod &expected = p_expected[i];
		EXPECT_EQ(method.name, expected.name) << p_class;
		ASSERT_EQ(method.arguments.size(), expected.arguments.size()) << expected.name;
		for (size_t a = 0; a < expected.arguments.size(); a++) {
			EXPECT_EQ(method.arguments[a].name, expected.arguments[a].first) << expected.name;
			EXPECT_EQ(method.arguments[a].type, expected.arguments[a].second) << expected.name;
		}
		EXPECT_EQ(method.has_return, expected.result != Variant::NIL) << expected.name;
		if (method.has_return) {
			EXPECT_EQ(method.return_value.type, expected.result) << expected.name;
		}
		EXPECT_EQ(method.is_const, expected.is_const) << expected.name;
		EXPECT_FALSE(method.is_vararg) << expected.name;
		EXPECT_TRUE(method.default_arguments.empty()) << expected.name;
	}
	EXPECT_TRUE(record->properties.empty() && record->signals.empty() && record->constants.empty() && record->enums.empty());
}

TEST_F(accounts_script_api, BoundMethods) {
	expect_methods("OstrelCheckpointLease", {
			{ "acquire", { { "path", Variant::STRING } }, Variant::DICTIONARY, false },
			{ "is_held", {}, Variant::BOOL, true },
			{ "close", {}, Variant::NIL, false },
	});
	expect_methods("OstrelAccountJournal", {
			{ "open", { { "directory", Variant::STRING }, { "create", Variant::BOOL } }, Variant::DICTIONARY, false },
			{ "read", {}, Variant::DICTIONARY, false },
			{ "append", { { "bytes", Variant::PACKED_BYTE_ARRAY }, { "expected_size", Variant::INT } }, Variant::DICTIONARY, false },
			{ "close", {}, Variant::NIL, false },
	});
	const std::optional<test_host::MethodRecord> append = Engine::method_info("OstrelAccountJournal", "append");
	ASSERT_TRUE(append.has_value());
	EXPECT_EQ(append->arguments[1].metadata, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64);
}

TEST_F(accounts_script_api, JournalAndLeaseThroughScriptCalls) {
	test_host::LogWatch log;
	const String directory = folder.make_folder("accounts");
	{
		const Variant journal = Engine::create("OstrelAccountJournal");
		EXPECT_EQ(result_text(Engine::call(journal, "open", directory, true)), R"({"ok": true})");
		PackedByteArray bytes;
		bytes.push_back(7);
		bytes.push_back(8);
		bytes.push_back(9);
		EXPECT_EQ(result_text(Engine::call(journal, "append", bytes, 0)), R"({"ok": true, "size": 3})");
		EXPECT_EQ(result_text(Engine::call(journal, "append", bytes, 0)), R"({"ok": false, "reason": "account_journal_changed"})");
		EXPECT_TRUE(Engine::try_call(journal, "close").ok());
		EXPECT_EQ(result_text(Engine::call(journal, "open", directory, false)), R"({"ok": true})");
		const Variant read = Engine::call(journal, "read");
		EXPECT_EQ(result_text(read), R"({"ok": true, "bytes": <3 bytes>})");
		EXPECT_EQ(PackedByteArray(godot::Dictionary(read)["bytes"]), bytes);

		const Variant lease = Engine::create("OstrelCheckpointLease");
		EXPECT_FALSE(bool(Engine::call(lease, "is_held")));
		EXPECT_EQ(result_text(Engine::call(lease, "acquire", folder.text("accounts/.accounts.lock"))),
				R"({"ok": false, "reason": "checkpoint_in_use", "os_error": 32})");
		EXPECT_EQ(result_text(Engine::call(lease, "acquire", folder.text("checkpoint.lock"))), R"({"ok": true})");
		EXPECT_TRUE(bool(Engine::call(lease, "is_held")));
	}
	EXPECT_TRUE(log.empty());
}

TEST_F(accounts_script_api, LastReferenceFreesTheJournalAndItsLease) {
	const String directory = folder.make_folder("accounts");
	const size_t before = test_host::live_object_count();
	Variant journal = Engine::create("OstrelAccountJournal");
	ASSERT_EQ(result_text(Engine::call(journal, "open", directory, true)), R"({"ok": true})");
	EXPECT_EQ(test_host::live_object_count(), before + 2); // the journal and its own lease

	journal = Variant();
	EXPECT_EQ(test_host::live_object_count(), before);
	const Variant next = Engine::create("OstrelAccountJournal");
	EXPECT_EQ(result_text(Engine::call(next, "open", directory, false)), R"({"ok": true})");
}

} // namespace
