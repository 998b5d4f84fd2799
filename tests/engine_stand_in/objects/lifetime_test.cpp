// Object lifetime: references and their counts, memnew's answers, instance ids, WeakRef.

#include "test_extension.hpp"

#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/utility_functions.hpp>
#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <type_traits>
#include <vector>

namespace objects_test {
namespace {

// godot-cpp 4.7: memnew of a RefCounted class answers a Ref holding the first reference, so only
// `Ref<T> r = memnew(T);` builds against both 4.4 and 4.7; other classes answer a pointer.
static_assert(std::is_same_v<decltype(memnew(ObjectsTestChild)), Ref<ObjectsTestChild>>);
static_assert(std::is_same_v<decltype(memnew(RefCounted)), Ref<RefCounted>>);
static_assert(std::is_same_v<decltype(memnew(Object)), Object *>);
// With no implicit conversion, `ObjectsTestChild *p = memnew(ObjectsTestChild);` fails to build
// instead of leaving a pointer whose temporary Ref has already given up its reference.
static_assert(!std::is_convertible_v<Ref<ObjectsTestChild>, ObjectsTestChild *>);

class StandInLifetime : public ::testing::Test {
protected:
	// Read while the fixture is built, before the test body runs. TearDown comes after the body's
	// locals are gone, so Refs and Variants need no cleanup by hand, while a plain Object must be
	// memdeleted in the test or the count stays too high.
	std::size_t objects_before = test_host::live_object_count();
	void TearDown() override { EXPECT_EQ(test_host::live_object_count(), objects_before); }
};

TEST_F(StandInLifetime, TheLastRefFreesTheObject) {
	// The Observed counters are shared by the tests, so a test that reads one sets it to zero
	// first.
	Observed::child_destructions = 0;
	Ref<ObjectsTestChild> first = memnew(ObjectsTestChild);
	EXPECT_EQ(first->get_reference_count(), 1);
	{
		Ref<ObjectsTestChild> second = first;
		Ref<RefCounted> base = first;
		// One count each for `first`, `second` and `base`; a Ref to the parent class counts the
		// same as one to the exact class. Leaving the block drops the last two, back to 1.
		EXPECT_EQ(first->get_reference_count(), 3);
	}
	EXPECT_EQ(first->get_reference_count(), 1);
	// Taken before unref(), since afterwards there is no object left to ask and the id is the one
	// way to look for it.
	const uint64_t id = first->get_instance_id();
	first.unref();
	EXPECT_TRUE(first.is_null());
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(Observed::child_destructions, 1);
}

TEST_F(StandInLifetime, ReferencesHeldInVariantsArraysAndDictionariesKeepTheObject) {
	Observed::child_destructions = 0;
	Ref<ObjectsTestChild> child = memnew(ObjectsTestChild);
	const uint64_t id = child->get_instance_id();
	Variant held = child;
	Array list;
	list.push_back(child);
	Dictionary by_value;
	by_value["child"] = child;
	Dictionary by_key;
	by_key[Variant(child)] = 1;
	// Five holders: `child`, `held`, the array element, the dictionary value and the dictionary
	// key.
	EXPECT_EQ(child->get_reference_count(), 5);

	child.unref();
	held = Variant();
	list.clear();
	by_value.clear();
	// Four of the five references have been dropped, so the object lives on the dictionary key
	// alone. Clearing `by_key` before this line would leave the key's reference untested.
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	by_key.clear();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(Observed::child_destructions, 1);
}

TEST_F(StandInLifetime, AVariantMadeFromRefOrPointerTakesOneReference) {
	Ref<ObjectsTestChild> child = memnew(ObjectsTestChild);
	Variant from_ref = child;
	Variant from_pointer = child.ptr();
	// `child` plus two Variants. The Variant made from the bare pointer counts too, so it keeps
	// the object alive by itself.
	EXPECT_EQ(child->get_reference_count(), 3);
	Ref<ObjectsTestChild> back = from_pointer;
	EXPECT_EQ(back, child);
	EXPECT_EQ(child->get_reference_count(), 4);
	// A Variant holding another class converts to a null Ref instead of a mistyped one.
	Ref<ObjectsTestProbe> wrong_class = from_ref;
	EXPECT_TRUE(wrong_class.is_null());
}

TEST_F(StandInLifetime, InitRefTakesOverTheInitialCountOnce) {
	// The object comes back as a bare pointer with no Ref around it, so the test takes the
	// counting steps by hand that a Ref would otherwise take.
	Object *raw = godot::stand_in::instantiate("RefCounted");
	RefCounted *counted = Object::cast_to<RefCounted>(raw);
	ASSERT_NE(counted, nullptr);
	// The count starts at 1 before anyone owns the object; is_referenced() tells this unclaimed 1
	// from a claimed one.
	EXPECT_EQ(counted->get_reference_count(), 1);
	EXPECT_FALSE(counted->is_referenced());
	// The first call claims the count that is already there, so it stays at 1. Adding one here
	// would leave a count that no owner gives back.
	EXPECT_TRUE(counted->init_ref());
	EXPECT_EQ(counted->get_reference_count(), 1);
	EXPECT_TRUE(counted->is_referenced());
	EXPECT_TRUE(counted->init_ref()); // later calls count like reference()
	EXPECT_EQ(counted->get_reference_count(), 2);
	// unreference() answers true when the count reaches zero: 2 to 1 is false, 1 to 0 is true.
	// That answer tells the caller to free the object.
	EXPECT_FALSE(counted->unreference());
	EXPECT_TRUE(counted->unreference());
	EXPECT_FALSE(counted->reference()); // a dying object takes no reference
	EXPECT_FALSE(counted->init_ref());
	EXPECT_EQ(counted->get_reference_count(), 0);
	// Reaching zero by hand did not free the object, so it is deleted here; without this the
	// fixture's live count would be one too high.
	memdelete(counted);
}

TEST_F(StandInLifetime, ARefMadeFromThisAddsAReference) {
	Ref<ObjectsTestChild> child = memnew(ObjectsTestChild);
	// The object was already claimed by `child`, so a second Ref built inside its own method has
	// to add to the count, not take over the initial one.
	Ref<ObjectsTestChild> self = child->self_reference();
	EXPECT_EQ(self, child);
	EXPECT_EQ(child->get_reference_count(), 2);
}

TEST_F(StandInLifetime, ReferenceCountsAreAtomic) {
	Ref<ObjectsTestChild> shared = memnew(ObjectsTestChild);
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++) {
		threads.emplace_back([&shared] {
			for (int i = 0; i < 20000; i++) {
				// Two increments and two decrements a round: 8 threads of 20000 rounds make 320000
				// of each. One lost update would leave the final count off 1 or free the object
				// early.
				Ref<ObjectsTestChild> copy = shared;
				Variant held = copy;
			}
		});
	}
	// The threads use `shared` by reference, so they must end before the count is read and before
	// `shared` goes out of scope.
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(shared->get_reference_count(), 1);
}

TEST_F(StandInLifetime, MemdeleteFreesAnObjectAfterPredelete) {
	Observed::predelete_count = 0;
	Observed::postinitialize_count = 0;
	Object *plain = memnew(Object);
	EXPECT_TRUE(test_host::received_notification(plain, Object::NOTIFICATION_POSTINITIALIZE));
	const uint64_t id = plain->get_instance_id();
	EXPECT_EQ(ObjectDB::get_instance(id), plain);
	memdelete(plain);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	Ref<ObjectsTestProbe> probe = memnew(ObjectsTestProbe);
	// Still 1 after two memnew calls: the plain Object made above does not touch this counter, the
	// probe does.
	EXPECT_EQ(Observed::postinitialize_count, 1);
	probe.unref();
	EXPECT_EQ(Observed::predelete_count, 1);
}

TEST_F(StandInLifetime, MemnewOfOtherTypesAnswersAPointerWithItsArguments) {
	static_assert(std::is_same_v<decltype(memnew(std::vector<int>(3, 7))), std::vector<int> *>);
	// The commas sit inside parentheses or a template argument list within them, so memnew
	// receives the whole constructor call with its arguments.
	std::vector<int> *values = memnew(std::vector<int>(3, 7));
	EXPECT_EQ(*values, (std::vector<int>{ 7, 7, 7 }));
	memdelete(values);

	Ref<ObjectsTestChild> child;
	// instantiate() fills an empty Ref and leaves it as the sole owner, just as assigning from
	// memnew does.
	child.instantiate();
	EXPECT_TRUE(child.is_valid());
	EXPECT_EQ(child->get_reference_count(), 1);
}

TEST_F(StandInLifetime, InstanceIdsAreNeverReusedAndMarkRefCounted) {
	std::set<uint64_t> seen;
	for (int i = 0; i < 100; i++) {
		Object *plain = memnew(Object);
		Ref<RefCounted> counted = memnew(RefCounted);
		const uint64_t plain_id = plain->get_instance_id();
		const uint64_t counted_id = counted->get_instance_id();
		// Freed within the round, as is `counted` at its end, so later rounds have a chance to get
		// a released slot back and expose a repeated id.
		memdelete(plain);
		EXPECT_NE(plain_id, 0u);
		EXPECT_FALSE(ObjectID(plain_id).is_ref_counted());
		EXPECT_TRUE(ObjectID(counted_id).is_ref_counted());
		// The mark for reference-counted objects is the top bit, which is the sign bit once the id
		// is read as int64_t.
		EXPECT_LT(int64_t(counted_id), 0); // negative as a script int
		EXPECT_GT(int64_t(plain_id), 0);
		EXPECT_TRUE(seen.insert(plain_id).second);
		// The mark is masked off so both kinds share one set. After 100 rounds it holds 200
		// different ids; insert() answers false in `second` on a repeat.
		EXPECT_TRUE(seen.insert(counted_id & ~ObjectID::REF_COUNTED_BIT).second);
	}
}

TEST_F(StandInLifetime, WeakRefAnswersTheLiveObjectOrNil) {
	Ref<ObjectsTestChild> child = memnew(ObjectsTestChild);
	Ref<WeakRef> weak = UtilityFunctions::weakref(child);
	ASSERT_TRUE(weak.is_valid());
	// The weak reference adds nothing to the count, which is why the unref() below can free the
	// child.
	EXPECT_EQ(child->get_reference_count(), 1);
	EXPECT_EQ(weak->get_ref(), Variant(child));
	EXPECT_EQ(test_host::Engine::call(weak, "get_ref"), Variant(child));
	child.unref();
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	// A plain Object has no count to follow, so the WeakRef has to notice the memdelete itself.
	Object *plain = memnew(Object);
	Ref<WeakRef> weak_plain = UtilityFunctions::weakref(plain);
	EXPECT_EQ(weak_plain->get_ref().get_validated_object(), plain);
	memdelete(plain);
	EXPECT_EQ(weak_plain->get_ref().get_type(), Variant::NIL);

	// Nil is accepted and gives a valid WeakRef that answers nil, while a value that is no object,
	// such as 3, gives nil in place of a WeakRef.
	Ref<WeakRef> empty = UtilityFunctions::weakref(Variant());
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(empty->get_ref().get_type(), Variant::NIL);
	EXPECT_EQ(UtilityFunctions::weakref(Variant(3)).get_type(), Variant::NIL);
	EXPECT_TRUE(Ref<WeakRef>(memnew(WeakRef))->get_ref().get_type() == Variant::NIL);
}

TEST_F(StandInLifetime, InstanceQueriesFollowLiveness) {
	Object *plain = memnew(Object);
	const int64_t id = int64_t(plain->get_instance_id());
	// Holding a plain Object in a Variant does not keep it alive, so `held` outlasts it and can be
	// asked about a freed object.
	Variant held = plain;
	EXPECT_TRUE(UtilityFunctions::is_instance_valid(held));
	EXPECT_TRUE(UtilityFunctions::is_instance_id_valid(id));
	EXPECT_EQ(UtilityFunctions::instance_from_id(id).get_validated_object(), plain);
	memdelete(plain);
	EXPECT_FALSE(UtilityFunctions::is_instance_valid(held));
	EXPECT_FALSE(UtilityFunctions::is_instance_id_valid(id));
	Variant gone = UtilityFunctions::instance_from_id(id);
	// A dead id gives a Variant of type OBJECT with no object inside, not nil. Callers must test
	// get_validated_object(), since the type alone looks like a hit.
	EXPECT_EQ(gone.get_type(), Variant::OBJECT);
	EXPECT_EQ(gone.get_validated_object(), nullptr);
	// An id passed as a number is not an instance to this query; is_instance_id_valid() is the one
	// that takes ids.
	EXPECT_FALSE(UtilityFunctions::is_instance_valid(Variant(id)));
}

} // namespace
} // namespace objects_test
