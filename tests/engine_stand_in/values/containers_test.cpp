/*
 * Tests of the value semantics of the Godot containers: which handles share storage, which copies
 * are independent, how elements are converted or refused, and how dictionary keys match and keep
 * their order. Many tests also check the engine's message log, because a bad access is reported
 * there while the call itself returns a default or does nothing. The log is cleared before each
 * test, so the counts are running totals within one test, and adding a failing call shifts the
 * later expectations. Two tests use threads, each thread writing only to its own result slot.
 */
#include "godot_cpp/variant/typed_array.hpp"
#include "godot_cpp/variant/variant.hpp"

#include "stand_in/engine_log.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace godot;
namespace engine = godot::stand_in;

namespace {

// Flattens the keys to plain text in the dictionary's own order, so a whole order can be compared
// in one expectation. The key type is lost: the integer 5 and the text 5 look the same here.
std::vector<std::string> key_texts(const Dictionary &p_dictionary) {
	std::vector<std::string> texts;
	for (const Variant &key : p_dictionary.keys()) {
		texts.push_back(key.stringify().utf8().get_data());
	}
	return texts;
}

class ContainersTest : public ::testing::Test {
protected:
	// The message log outlives a single test, so without this the exact counts below would depend
	// on which tests ran earlier.
	void SetUp() override { engine::clear_engine_messages(); }
};

TEST_F(ContainersTest, ArrayHandlesShareOneList) {
	Array a;
	Array b = a;
	b.append(1);
	EXPECT_EQ(a.size(), 1);

	// Putting an Array into a Variant and taking it out again keeps the same list, so the append
	// through c shows up in a and in held.
	const Variant held = a;
	Array c = held;
	c.push_back("two");
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(Array(held)[1], Variant("two"));

	// Only duplicate breaks the sharing: the copy grows to three elements while the original stays
	// at two.
	Array copy = a.duplicate();
	copy.append(3);
	EXPECT_EQ(a.size(), 2);
	EXPECT_FALSE(a.is_same_instance(copy));
}

TEST_F(ContainersTest, ArrayEditing) {
	Array a;
	a.resize(3);
	EXPECT_EQ(a[2].get_type(), Variant::NIL);
	a[0] = 1;
	a.set(1, "x");
	a[2] = 1;
	// The list goes from 1, x, 1 to x, 1 here, then to a single 1 after remove_at(0).
	a.erase(1); // the first match only
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(a[0], Variant("x"));
	EXPECT_TRUE(a.has(1));
	// A StringName finds an element stored as a String when the text is the same.
	EXPECT_EQ(a.find(StringName("x")), 0);
	a.remove_at(0);
	EXPECT_EQ(a.size(), 1);
	a.clear();
	EXPECT_TRUE(a.is_empty());
	EXPECT_EQ(engine::engine_message_count(), 0u);

	// The list is empty by now, so this read is out of range: it answers nil and logs one message
	// instead of failing.
	EXPECT_EQ(a[5].get_type(), Variant::NIL);
	EXPECT_EQ(engine::engine_message_count(), 1u);
}

TEST_F(ContainersTest, DeepDuplicateCopiesNestedContainers) {
	Array inner;
	inner.append(1);
	Array outer;
	outer.append(inner);
	// The shallow copy holds a handle to the same inner list and sees the later append. The deep
	// copy took its own inner list while that had one element, so it keeps size 1.
	Array shallow = outer.duplicate(false);
	Array deep = outer.duplicate(true);
	inner.append(2);
	EXPECT_EQ(Array(shallow[0]).size(), 2);
	EXPECT_EQ(Array(deep[0]).size(), 1);
}

TEST_F(ContainersTest, SelfContainingArraysStopAtTheRecursionLimit) {
	Array a;
	a.append(a);
	Array b;
	b.append(b);
	// Comparing a list with itself logs nothing, so it never walks down to the recursion limit.
	// Two separate self-containing lists do reach it in the next comparison.
	EXPECT_TRUE(a == a);
	EXPECT_EQ(engine::engine_message_count(), 0u);
	EXPECT_TRUE(a == b); // the engine gives up and calls them equal
	EXPECT_EQ(engine::engine_message_count(), 1u);
	EXPECT_NE(Variant(a).stringify().find("[...]"), -1);
	EXPECT_EQ(engine::engine_message_count(), 2u);
	// The lists are reference counted and each holds a reference to itself, so they would never be
	// freed if they were left like this.
	a.clear(); // break the cycles
	b.clear();
}

TEST_F(ContainersTest, TypedArrayRefusesMistypedElements) {
	TypedArray<Vector2i> cells;
	EXPECT_TRUE(cells.is_typed());
	EXPECT_EQ(cells.get_typed_builtin(), uint32_t(Variant::VECTOR2I));
	cells.append(Vector2i(1, 2));
	cells.append(5);
	EXPECT_EQ(cells.size(), 1);
	// One refused element logs two messages. The two refusals further down, through set and
	// push_back, bring the total from 2 to 6.
	ASSERT_EQ(engine::engine_message_count(), 2u);
	EXPECT_NE(engine::engine_messages()[0].text.find("Attempted to push_back a variable of type 'int' into a TypedArray of type 'Vector2i'."), std::string::npos);

	// The type lives in the shared list: a plain handle or a Variant refuses as well.
	Array plain = cells;
	plain.set(0, Vector2(1, 2));
	EXPECT_EQ(plain[0], Variant(Vector2i(1, 2)));
	Array(Variant(cells)).push_back("x");
	EXPECT_EQ(cells.size(), 1);
	EXPECT_EQ(engine::engine_message_count(), 6u);

	// Growing a typed array fills it with the default of its element type, here a zero Vector2i,
	// where an untyped array would get nil.
	cells.resize(3);
	EXPECT_EQ(cells[2], Variant(Vector2i()));
}

TEST_F(ContainersTest, TypedArrayConvertsWhatTheEngineConverts) {
	TypedArray<double> numbers;
	// An int is accepted by a float array but stored converted, so the element's type is FLOAT and
	// not INT.
	numbers.append(3);
	ASSERT_EQ(numbers.size(), 1);
	EXPECT_EQ(numbers[0].get_type(), Variant::FLOAT);
	TypedArray<StringName> names;
	names.append("a");
	EXPECT_EQ(names[0].get_type(), Variant::STRING_NAME);
	EXPECT_EQ(engine::engine_message_count(), 0u);

	Array mixed;
	mixed.append(Vector2i(1, 1));
	mixed.append(7);
	// The source is untyped, so a new list is built from the elements that fit: the Vector2i is
	// kept and the 7 is dropped. When the source already has the right type, as in the Variant
	// below, the list is shared instead.
	const TypedArray<Vector2i> filtered = mixed;
	EXPECT_EQ(filtered.size(), 1);
	EXPECT_FALSE(filtered.is_same_instance(mixed));
	const TypedArray<Vector2i> shared = Variant(filtered);
	EXPECT_TRUE(shared.is_same_instance(filtered));
}

TEST_F(ContainersTest, DictionaryKeepsInsertionOrder) {
	Dictionary d;
	d["c"] = 1;
	d["a"] = 2;
	d["b"] = 3;
	EXPECT_EQ(key_texts(d), (std::vector<std::string>{ "c", "a", "b" }));
	EXPECT_TRUE(d.erase("a"));
	EXPECT_FALSE(d.erase("a"));
	EXPECT_EQ(key_texts(d), (std::vector<std::string>{ "c", "b" }));
	// An erased key that is set again counts as new and goes to the end, unlike c, which was never
	// removed.
	d["a"] = 4;
	d["c"] = 5; // an existing key keeps its place
	EXPECT_EQ(key_texts(d), (std::vector<std::string>{ "c", "b", "a" }));
	// Values come in key order: 5 for c, 3 for b, 4 for a.
	const Array values = d.values();
	EXPECT_EQ(values[0], Variant(5));
	EXPECT_EQ(values[2], Variant(4));
}

TEST_F(ContainersTest, DictionaryMatchesStringAndStringNameKeys) {
	Dictionary d;
	d["projection"] = 1;
	EXPECT_TRUE(d.has(StringName("projection")));
	EXPECT_EQ(d.get(StringName("projection"), -1), Variant(1));
	// Writes to the existing entry instead of adding a second one, because both string types name
	// the same key.
	d[StringName("projection")] = 2;
	ASSERT_EQ(d.size(), 1);
	EXPECT_EQ(d.keys()[0].get_type(), Variant::STRING); // the stored key keeps its type
	EXPECT_EQ(d.get("projection", -1), Variant(2));
	EXPECT_TRUE(d.erase(StringName("projection")));
	EXPECT_TRUE(d.is_empty());
}

// One row of the key matching table: the key put into the dictionary, the key asked for, and
// whether the second must find the first.
struct KeyCase {
	Variant stored;
	Variant looked_up;
	bool found;
};

TEST_F(ContainersTest, DictionaryKeysMatchByTypeAndValue) {
	// NaN is not equal to itself under ==, yet as a key it must be found again, so key matching
	// cannot be plain numeric equality.
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const std::vector<KeyCase> cases = {
		{ Variant(3), Variant(3), true },
		{ Variant(3), Variant(3.0), false },
		{ Variant(3.0), Variant(3), false },
		{ Variant(int64_t(1) << 62), Variant("4611686018427387904"), false },
		{ Variant("5"), Variant(5), false },
		{ Variant(NaN), Variant(NaN), true },
		{ Variant(0.0), Variant(-0.0), true },
		{ Variant(Vector2i(1, 2)), Variant(Vector2i(1, 2)), true },
		{ Variant(Vector2i(1, 2)), Variant(Vector2(1, 2)), false },
		{ Variant(), Variant(), true },
		{ Variant(), Variant(0), false },
		{ Variant(StringName("k")), Variant("k"), true },
		{ Variant(StringName("k")), Variant(StringName("K")), false },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		Dictionary d;
		d[cases[i].stored] = "value";
		EXPECT_EQ(d.has(cases[i].looked_up), cases[i].found) << "case " << i;
		// The stored value is a String and the fallback is nil, so the type of the answer alone
		// tells a hit from a miss.
		EXPECT_EQ(d.get(cases[i].looked_up, Variant()).get_type(), cases[i].found ? Variant::STRING : Variant::NIL) << "case " << i;
	}
}

TEST_F(ContainersTest, DictionaryIndexOperators) {
	Dictionary d;
	EXPECT_EQ(d.get("missing", 7), Variant(7));
	EXPECT_FALSE(d.has("missing")); // get never inserts

	// The const reference selects the reading form of operator[], which logs a message for a
	// missing key and inserts nothing. The same expression on d itself would insert the key.
	const Dictionary &read_only = d;
	EXPECT_EQ(read_only["missing"].get_type(), Variant::NIL);
	EXPECT_FALSE(d.has("missing"));
	ASSERT_EQ(engine::engine_message_count(), 1u);
	EXPECT_NE(engine::engine_messages()[0].text.find("Bug: Dictionary::operator[] used when there was no value for the given key, please report."), std::string::npos);

	EXPECT_EQ(d["inserted"].get_type(), Variant::NIL); // the writable form inserts nil
	EXPECT_TRUE(d.has("inserted"));
	d["inserted"] = 3;
	EXPECT_EQ(read_only["inserted"], Variant(3));
	EXPECT_EQ(engine::engine_message_count(), 1u);
}

// Many keys: the table grows several times, keys of one hash (Arrays of one size) share a probe
// run, and erasing from the middle of runs leaves every other key findable and in order.
TEST_F(ContainersTest, DictionaryKeepsManyKeysThroughGrowthAndErasure) {
	Dictionary d;
	std::vector<Variant> keys;
	// Three kinds of key take turns: 0 becomes an array holding 0, 1 stays an integer, 2 becomes
	// the text 2, and so on. All 300 keys are distinct, which the size checks depend on.
	for (int64_t i = 0; i < 300; i++) {
		Array same_size_key;
		same_size_key.push_back(i);
		keys.push_back(i % 3 == 0 ? Variant(same_size_key) : i % 3 == 1 ? Variant(i) : Variant(String::num_int64(i)));
	}
	// Taken while the dictionary has a single entry, so the reference has to survive every later
	// growth of the table.
	Variant &first_value = d[keys[0]];
	for (size_t i = 0; i < keys.size(); i++) {
		d[keys[i]] = int64_t(i);
	}
	first_value = -1; // entries never move, so the first reference still holds
	EXPECT_EQ(d.get(keys[0], Variant()), Variant(-1));
	ASSERT_EQ(d.size(), 300);

	// Removes the even positions, 150 of the 300 keys.
	for (size_t i = 0; i < keys.size(); i += 2) {
		EXPECT_TRUE(d.erase(keys[i])) << i;
	}
	ASSERT_EQ(d.size(), 150);
	const Array remaining = d.keys();
	for (size_t i = 0; i < keys.size(); i++) {
		EXPECT_EQ(d.has(keys[i]), i % 2 == 1) << i;
		if (i % 2 == 1) {
			EXPECT_EQ(d.get(keys[i], Variant()), Variant(int64_t(i))) << i;
			// Only odd positions remain, so the key at position i has moved to i / 2: keys 1, 3
			// and 5 are now at 0, 1 and 2.
			EXPECT_TRUE(remaining[int64_t(i / 2)].hash_compare(keys[i])) << i;
		}
	}
	for (size_t i = 0; i < keys.size(); i += 2) {
		d[keys[i]] = int64_t(i); // erased keys come back at the end
	}
	// The 150 odd keys kept places 0 to 149, so the first one put back lands at 150.
	EXPECT_TRUE(d.keys()[150].hash_compare(keys[0]));
	EXPECT_EQ(d.size(), 300);

	d.clear();
	EXPECT_TRUE(d.is_empty());
	EXPECT_FALSE(d.has(keys[1]));
	d[keys[1]] = 1; // the emptied map takes keys again
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(d.get(keys[1], Variant()), Variant(1));
}

TEST_F(ContainersTest, DictionarySharingAndCopies) {
	Dictionary a;
	const Variant held = a;
	Dictionary through_variant = held;
	through_variant["x"] = 1;
	EXPECT_EQ(a.size(), 1);
	EXPECT_TRUE(Dictionary(Variant(3)).is_empty());
	// A Variant that holds no dictionary converts to a fresh empty one, so the write below has
	// nothing to share with.
	Dictionary converted = Variant(3);
	converted["y"] = 1; // a new Dictionary, not a's
	EXPECT_EQ(a.size(), 1);

	Dictionary copy = a.duplicate();
	copy["z"] = 2;
	EXPECT_EQ(a.size(), 1);
	// Equality compares contents, not identity: the copy differs while it has the extra z and is
	// equal again once that is erased.
	EXPECT_FALSE(copy == a);
	copy.erase("z");
	EXPECT_TRUE(copy == a);
	a.clear();
	EXPECT_TRUE(a.is_empty());
}

TEST_F(ContainersTest, PackedArraysAreCopiedOnWrite) {
	PackedInt32Array a{ 1, 2, 3 };
	PackedInt32Array b = a;
	b.set(0, 9);
	EXPECT_EQ(a[0], 1);
	EXPECT_EQ(b[0], 9);

	const Variant held = a;
	PackedInt32Array c = held;
	// Asking for the writable pointer is what separates c from the storage it shares, so neither a
	// nor the Variant sees the 7.
	c.ptrw()[1] = 7;
	EXPECT_EQ(a[1], 2);
	EXPECT_EQ(PackedInt32Array(held)[1], 2);

	PackedInt32Array d = a;
	d[2] = 8;
	// The array goes from 1, 2, 8 to 1, 2, 8, 0, 0, and the append then puts 6 at index 5.
	d.resize(5);
	d.append(6);
	EXPECT_EQ(a.size(), 3);
	EXPECT_EQ(d.size(), 6);
	EXPECT_EQ(d[3], 0);
	EXPECT_EQ(d[5], 6);

	PackedInt32Array e = a.duplicate();
	e.push_back(4);
	EXPECT_TRUE(e.has(4));
	EXPECT_FALSE(a.has(4));
	EXPECT_TRUE(PackedInt32Array().is_empty());
	EXPECT_EQ(PackedInt32Array().size(), 0);
	EXPECT_EQ(engine::engine_message_count(), 0u);

	// as_const selects the reading operator[]. Index 3 is one past the end, so it answers 0 and
	// logs one message; the refused set(-1) logs the second.
	EXPECT_EQ(std::as_const(a)[3], 0);
	a.set(-1, 5);
	EXPECT_EQ(engine::engine_message_count(), 2u);
	EXPECT_EQ(a.size(), 3);
}

TEST_F(ContainersTest, CopiesWrittenOnManyThreadsNeverTouchTheOriginal) {
	const PackedFloat32Array shared{ 1.0f, 2.0f, 3.0f };
	std::vector<std::thread> threads;
	// Sized before the threads start, so the slots do not move while the threads write to them,
	// and no two threads use the same slot.
	std::vector<float> seen(8);
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&shared, &seen, t] {
			for (int round = 0; round < 200; round++) {
				PackedFloat32Array mine = shared;
				// All threads copy from the same storage, and each must get its own before
				// writing, or the 1.0 in the shared array would change.
				mine.ptrw()[0] = float(t);
				seen[size_t(t)] = mine[0];
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(shared[0], 1.0f);
	for (int t = 0; t < 8; t++) {
		EXPECT_EQ(seen[size_t(t)], float(t));
	}
}

TEST_F(ContainersTest, PackedArraysConvertToArraysElementByElement) {
	const Variant packed = PackedVector3Array{ Vector3(1, 2, 3), Vector3(4, 5, 6) };
	const Array array = packed;
	ASSERT_EQ(array.size(), 2);
	EXPECT_EQ(array[1], Variant(Vector3(4, 5, 6)));

	// A byte above 127 shows that bytes become unsigned integers: it must read 200, not -56.
	const Array bytes = Variant(PackedByteArray{ 200 });
	EXPECT_EQ(bytes[0], Variant(200));
	EXPECT_TRUE(Array(Variant(7)).is_empty());

	Array numbers;
	numbers.append(1.5);
	numbers.append(2);
	// Both the float 1.5 and the int 2 are converted to 32-bit floats, element by element.
	const PackedFloat32Array floats = Variant(numbers);
	ASSERT_EQ(floats.size(), 2);
	EXPECT_EQ(floats[0], 1.5f);
	EXPECT_EQ(floats[1], 2.0f);
}

TEST_F(ContainersTest, StringNamesInternAcrossThreads) {
	std::vector<std::thread> threads;
	std::vector<StringName> names(8);
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&names, t] {
			for (int i = 0; i < 500; i++) {
				// The threads create the same 50 names at the same time. The last round has i =
				// 499, and 499 % 50 = 49, so every slot ends up as name_49.
				names[size_t(t)] = StringName(("name_" + std::to_string(i % 50)).c_str());
			}
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	for (const StringName &name : names) {
		EXPECT_EQ(name, StringName("name_49"));
		EXPECT_EQ(name, String("name_49"));
	}
	EXPECT_TRUE(StringName().is_empty());
	EXPECT_EQ(StringName(""), StringName());
	EXPECT_NE(StringName("a"), StringName("b"));
}

} // namespace
