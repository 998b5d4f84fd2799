// Read-only containers (a script's const) and typed Dictionaries: every refused write prints the
// engine's error and leaves the container as it was; writes through operator[] of a read-only
// container land on a copy and are lost.

#include "godot_cpp/variant/array.hpp"
#include "godot_cpp/variant/dictionary.hpp"
#include "godot_cpp/variant/variant.hpp"

#include "stand_in/engine_log.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace godot;
namespace engine = godot::stand_in;

namespace {

// The search covers everything logged since the last clear, so a caller must clear first or an
// older message could satisfy it. It looks for a part of the text, which lets one message match
// several fragments.
bool printed(const std::string &p_text) {
	for (const engine::EngineMessage &message : engine::engine_messages()) {
		if (message.text.find(p_text) != std::string::npos) {
			return true;
		}
	}
	return false;
}

// The elements go in before the lock, since an append after it would be refused. The flag travels
// with the returned array because holders of one array share it.
Array read_only_array() {
	Array array;
	array.append(1);
	array.append("two");
	array.make_read_only();
	return array;
}

TEST(ReadOnlyContainersTest, EveryArrayWriteIsRefusedAndLeavesItUnchanged) {
	struct Case {
		const char *write;
		std::function<void(Array &)> run;
	};
	// Each write would change the array if it were let through: erase(1) takes a value, not an
	// index, and the value 1 is the first element. The result of resize is checked inside its
	// lambda because run returns nothing.
	const Case cases[] = {
		{ "set", [](Array &a) { a.set(0, 5); } },
		{ "append", [](Array &a) { a.append(3); } },
		{ "push_back", [](Array &a) { a.push_back(3); } },
		{ "resize", [](Array &a) { EXPECT_EQ(a.resize(5), 23); } }, // ERR_LOCKED
		{ "clear", [](Array &a) { a.clear(); } },
		{ "remove_at", [](Array &a) { a.remove_at(0); } },
		{ "erase", [](Array &a) { a.erase(1); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.write);
		// A new array for each row keeps a write that got through from spoiling the rows after it.
		Array array = read_only_array();
		// duplicate() is needed here, as a plain copy would share the elements and the comparison
		// below would hold even after a change.
		const Array before = array.duplicate();
		engine::clear_engine_messages();
		c.run(array);
		EXPECT_EQ(array, before);
		// With exactly one message logged, the two fragments looked for next must both come from
		// it.
		EXPECT_EQ(engine::engine_message_count(), 1u);
		EXPECT_TRUE(printed("Condition \"_p->read_only\" is true."));
		EXPECT_TRUE(printed("Array is in read-only state."));
	}
}

TEST(ReadOnlyContainersTest, AnArrayElementWrittenThroughTheIndexIsLost) {
	Array array = read_only_array();
	engine::clear_engine_messages();
	array[0] = 99;
	EXPECT_EQ(array[0], Variant(1));
	EXPECT_EQ(engine::engine_message_count(), 0u); // the engine says nothing
	// Every holder sees the flag; a copy is writable again.
	EXPECT_TRUE(Array(Variant(array)).is_read_only());
	// The duplicate has its own elements and no lock, so the append takes it from two elements to
	// three.
	Array copy = array.duplicate();
	EXPECT_FALSE(copy.is_read_only());
	copy.append(3);
	EXPECT_EQ(copy.size(), 3);
}

TEST(ReadOnlyContainersTest, EveryDictionaryWriteIsRefusedAndLeavesItUnchanged) {
	Dictionary dictionary;
	dictionary["a"] = 1;
	dictionary.make_read_only();
	const Dictionary before = dictionary.duplicate();
	engine::clear_engine_messages();

	// "a" is present and "b" is not, so both overwriting and inserting are shown to be refused.
	EXPECT_FALSE(dictionary.set("a", 2));
	EXPECT_FALSE(dictionary.set("b", 2));
	EXPECT_FALSE(dictionary.erase("a"));
	dictionary.clear();
	// The two sets, the erase and the clear log one error each.
	EXPECT_EQ(engine::engine_message_count(), 4u);
	EXPECT_TRUE(printed("Dictionary is in read-only state."));

	// The four errors must go before the index writes, which are expected to log nothing.
	engine::clear_engine_messages();
	dictionary["a"] = 3;
	dictionary["new"] = 4;
	EXPECT_EQ(dictionary, before);
	EXPECT_FALSE(dictionary.has("new"));
	EXPECT_EQ(engine::engine_message_count(), 0u);
	EXPECT_FALSE(dictionary.duplicate().is_read_only());
}

TEST(TypedContainersTest, ATypedDictionaryRefusesKeysAndValuesOfOtherTypes) {
	Dictionary counts;
	// The first three arguments describe the key and the last three the value. Class name and
	// script stay empty because both types are built in.
	counts.set_typed(Variant::STRING, StringName(), Variant(), Variant::INT, StringName(), Variant());
	EXPECT_TRUE(counts.is_typed());
	EXPECT_TRUE(counts.is_typed_key());
	EXPECT_TRUE(counts.is_typed_value());
	EXPECT_EQ(counts.get_typed_key_builtin(), uint32_t(Variant::STRING));
	EXPECT_EQ(counts.get_typed_value_builtin(), uint32_t(Variant::INT));
	engine::clear_engine_messages();

	// A null error means the write must succeed without any message; otherwise the text must
	// appear in the log.
	struct Case {
		const char *write;
		Variant key;
		Variant value;
		bool stored;
		const char *error;
	};
	// A StringName is converted to a String key, but 1.5 is not cut down to an int value. A good
	// key does not help a bad value: "c" and "d" are never added.
	const Case cases[] = {
		{ "a String key and an int", Variant("a"), Variant(1), true, nullptr },
		{ "a StringName key converts to String", Variant(StringName("b")), Variant(2), true, nullptr },
		{ "an int key", Variant(3), Variant(3), false, "Attempted to set a variable of type 'int' into a TypedDictionary.Key of type 'String'." },
		{ "a float value", Variant("c"), Variant(1.5), false, "Attempted to set a variable of type 'float' into a TypedDictionary.Value of type 'int'." },
		{ "an Array value", Variant("d"), Variant(Array()), false, "Attempted to set a variable of type 'Array' into a TypedDictionary.Value of type 'int'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.write);
		// Each stored row must use a key not yet present, because the check expects the size to
		// grow by one.
		const int64_t size_before = counts.size();
		engine::clear_engine_messages();
		EXPECT_EQ(counts.set(c.key, c.value), c.stored);
		EXPECT_EQ(counts.size(), size_before + (c.stored ? 1 : 0));
		if (c.error != nullptr) {
			EXPECT_TRUE(printed(c.error));
		} else {
			EXPECT_EQ(engine::engine_message_count(), 0u);
		}
	}
	// Only the first two rows were stored. The ASSERT protects the read of keys()[1], which is the
	// entry given as a StringName and must now have String as its type.
	ASSERT_EQ(counts.keys().size(), 2);
	EXPECT_EQ(counts.keys()[1].get_type(), Variant::STRING);

	// A new entry made by the index starts as the zero of the value type; a refused key lands on
	// a scratch value.
	EXPECT_EQ(counts["e"], Variant(0));
	engine::clear_engine_messages();
	// The int key is not turned into the text "7", so no such entry appears. The size of 3 is made
	// up of "a", "b" and the "e" that merely reading counts["e"] inserted.
	counts[Variant(7)] = 7;
	EXPECT_FALSE(counts.has("7"));
	EXPECT_EQ(counts.size(), 3);
	EXPECT_TRUE(printed("Attempted to use `operator[]` a variable of type 'int' into a TypedDictionary.Key of type 'String'."));

	// Unlike the read-only flag, the types are carried over to a duplicate.
	const Dictionary copy = counts.duplicate();
	EXPECT_EQ(copy.get_typed_value_builtin(), uint32_t(Variant::INT));
}

TEST(TypedContainersTest, TypesAreSetOnlyOnAnEmptyDictionary) {
	Dictionary filled;
	filled["a"] = 1;
	engine::clear_engine_messages();
	// The call is refused although the one entry, a String key with an int value, would fit the
	// requested types.
	filled.set_typed(Variant::STRING, StringName(), Variant(), Variant::INT, StringName(), Variant());
	EXPECT_FALSE(filled.is_typed());
	EXPECT_TRUE(printed("Type can only be set when dictionary is empty."));
}

} // namespace
