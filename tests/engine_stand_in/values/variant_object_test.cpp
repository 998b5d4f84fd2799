/*
 * Checks how a Variant holds objects and the values that refer to them: ids, Callables, RIDs and
 * typed arrays. A plain Object is not kept alive by a Variant, so these tests free it with
 * memdelete and look at what the Variant still reports. A RefCounted object lives as long as
 * something holds a reference, which the tests follow through its count or by asking ObjectDB for
 * its id. Tests that count engine messages empty the shared log first.
 */
#include "godot_cpp/classes/ref.hpp"
#include "godot_cpp/classes/ref_counted.hpp"
#include "godot_cpp/core/memory.hpp"
#include "godot_cpp/core/object.hpp"
#include "godot_cpp/variant/builtin_types.hpp"
#include "godot_cpp/variant/typed_array.hpp"
#include "godot_cpp/variant/variant.hpp"

#include "stand_in/engine_log.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace godot;

namespace {

std::string text(const Variant &p_value) {
	return p_value.stringify().utf8().get_data();
}

TEST(VariantObjectTest, NullObjectIsAnObjectValue) {
	const Variant null_object = static_cast<Object *>(nullptr);
	EXPECT_EQ(null_object.get_type(), Variant::OBJECT);
	EXPECT_EQ(null_object.get_validated_object(), nullptr);
	EXPECT_FALSE(null_object.booleanize());
	EXPECT_EQ(text(null_object), "<null>");
	EXPECT_EQ(uint64_t(ObjectID(null_object)), 0u);
	EXPECT_EQ(Variant(Ref<RefCounted>()).get_type(), Variant::OBJECT);
	// A null object keeps the type OBJECT and so differs from an empty Variant, although both hold
	// nothing.
	EXPECT_NE(null_object, Variant());
}

TEST(VariantObjectTest, FreedObjectKeepsTypeAndIdButIsNoLongerValid) {
	Object *object = memnew(Object);
	// Taken now because the object cannot be asked once it is freed, and the id is compared again
	// after that.
	const uint64_t id = object->get_instance_id();
	const Variant held = object;
	EXPECT_EQ(held.get_validated_object(), object);
	EXPECT_TRUE(held.booleanize());
	// The id is printed as a signed number, hence the cast before to_string.
	EXPECT_EQ(text(held), "<Object#" + std::to_string(int64_t(id)) + ">");
	EXPECT_EQ(held, Variant(object));

	memdelete(object);
	EXPECT_EQ(held.get_type(), Variant::OBJECT);
	// Nothing was assigned to the Variant since the free, so validation has to notice by itself
	// that the object is gone. Returning the stored pointer would hand out freed memory.
	EXPECT_EQ(held.get_validated_object(), nullptr);
	EXPECT_FALSE(held.booleanize());
	EXPECT_EQ(text(held), "<Freed Object>");
	EXPECT_EQ(uint64_t(ObjectID(held)), id);
	// Equality, and the engine's container comparison with it, compare validated pointers: a freed
	// object equals null and any other freed object.
	Object *other = memnew(Object);
	// The second object is wrapped while still alive, so this Variant also goes through the change
	// from valid to freed.
	const Variant other_held = other;
	memdelete(other);
	const Variant null_object = static_cast<Object *>(nullptr);
	EXPECT_EQ(held, null_object);
	EXPECT_EQ(held, other_held);
	EXPECT_TRUE(held.hash_compare(null_object));
	EXPECT_TRUE(held.hash_compare(other_held));
	Array freed_list;
	freed_list.append(held);
	Array null_list;
	null_list.append(null_object);
	EXPECT_EQ(freed_list, null_list);
	// As a key the freed object is found under itself only: keys hash by the held object.
	Dictionary by_object;
	by_object[held] = 1;
	EXPECT_TRUE(by_object.has(held));
	EXPECT_FALSE(by_object.has(null_object));
}

TEST(VariantObjectTest, VariantsHoldRefCountedObjectsAlive) {
	Ref<RefCounted> ref = memnew(RefCounted);
	// A raw pointer adds no reference. It may be used below only while "ref" or a Variant still
	// holds the object.
	RefCounted *object = ref.ptr();
	const uint64_t id = object->get_instance_id();
	EXPECT_EQ(object->get_reference_count(), 1);
	{
		Variant held = object;
		EXPECT_EQ(object->get_reference_count(), 2);
		Variant copy = held;
		EXPECT_EQ(object->get_reference_count(), 3);
		// Moving hands over the reference that "copy" held, so the count stays at 3 instead of
		// rising to 4.
		Variant moved = std::move(copy);
		EXPECT_EQ(object->get_reference_count(), 3);
	}
	// Leaving the block takes the count from 3 to 1: "held" and "moved" release one each, and the
	// moved-from "copy" has none to give back.
	EXPECT_EQ(object->get_reference_count(), 1);

	Variant last = Variant(object);
	ref.unref();
	// After unref() the Variant is the only holder, so finding the object here proves that its
	// reference counts.
	ASSERT_EQ(ObjectDB::get_instance(id), object);
	EXPECT_LT(int64_t(ObjectID(last)), 0); // RefCounted ids have bit 63 set
	// Overwriting the last holder destroys the object and removes its id. "object" dangles from
	// here on, so the next check uses the id alone.
	last = Variant();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(VariantObjectTest, ContainersHoldReferencesAndMatchObjectsById) {
	Ref<RefCounted> ref = memnew(RefCounted);
	const uint64_t id = ref->get_instance_id();
	Dictionary by_object;
	by_object[Variant(ref.ptr())] = "entry";
	Array list;
	list.append(Variant(ref.ptr()));
	// The object now lives on two references, one in the dictionary's key and one in the array's
	// element.
	ref.unref();
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);

	Object *object = ObjectDB::get_instance(id);
	EXPECT_TRUE(by_object.has(Variant(object)));
	// An int with the same number as the id is a different key, since the type takes part in the
	// match.
	EXPECT_FALSE(by_object.has(Variant(int64_t(id))));
	list.clear();
	// The array gave up its reference on the line before and the key gives up the last one here,
	// which destroys the object.
	by_object.clear();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(VariantObjectTest, ObjectIdConvertsToAnInt) {
	const Variant id = ObjectID(uint64_t(42));
	EXPECT_EQ(id.get_type(), Variant::INT);
	EXPECT_EQ(uint64_t(ObjectID(id)), 42u);
	// Text is not parsed as an id: "42" gives 0, the same id as a null object.
	EXPECT_EQ(uint64_t(ObjectID(Variant("42"))), 0u);
}

// Only an OBJECT validates to an object: the instance id of a live object, held as an int or a
// float, is a number and nothing more.
TEST(VariantObjectTest, OnlyAnObjectValidates) {
	Object *object = memnew(Object);
	// The numbers are made from the id of an object that is alive during the loop, so a lookup by
	// number would succeed and show up as a non-null result.
	const Variant values[] = { Variant(int64_t(object->get_instance_id())), Variant(double(object->get_instance_id())),
		Variant(int64_t(0)), Variant(String("Object")), Variant() };
	for (const Variant &value : values) {
		SCOPED_TRACE(value.stringify().utf8().get_data());
		EXPECT_EQ(value.get_validated_object(), nullptr);
		EXPECT_EQ(value.operator Object *(), nullptr);
	}
	EXPECT_EQ(Variant(object).get_validated_object(), object);
	memdelete(object);
}

// The engine refuses a Callable of no object or of no method: its error, and the null Callable.
TEST(VariantObjectTest, CallableOfNoObjectOrNoMethodIsAnError) {
	Object *target = memnew(Object);
	struct Case {
		Object *object;
		const char *method;
		const char *error;
	};
	// The last row has both faults and expects only the method's message, so the method is checked
	// before the object and one refusal logs one error.
	const Case cases[] = {
		{ nullptr, "on_event", "Object argument to Callable constructor must be non-null." },
		{ target, "", "Method argument to Callable constructor must be a non-empty string." },
		{ nullptr, "", "Method argument to Callable constructor must be a non-empty string." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.error);
		stand_in::clear_engine_messages();
		// The log is emptied just before, so the single message counted below comes from this
		// constructor and not from the row before.
		const Callable refused(c.object, c.method);
		EXPECT_TRUE(refused.is_null());
		EXPECT_EQ(refused, Callable());
		ASSERT_EQ(stand_in::engine_message_count(), 1u);
		EXPECT_NE(stand_in::engine_messages()[0].text.find(c.error), std::string::npos);
	}
	memdelete(target);
}

TEST(VariantObjectTest, CallableAndRidValues) {
	Object *target = memnew(Object);
	const Variant callable = Callable(target, "on_event");
	EXPECT_EQ(callable.get_type(), Variant::CALLABLE);
	EXPECT_EQ(Callable(callable).get_object(), target);
	EXPECT_EQ(text(callable), "Object::on_event");
	EXPECT_EQ(callable, Variant(Callable(target, "on_event")));
	EXPECT_TRUE(callable.booleanize());
	memdelete(target);
	// The Callable does not own its target: once that is freed, get_object() gives null.
	EXPECT_EQ(Callable(callable).get_object(), nullptr);
	EXPECT_FALSE(Variant(Callable()).booleanize());

	const Variant rid = RID(5);
	EXPECT_EQ(rid.get_type(), Variant::RID);
	EXPECT_EQ(RID(rid), RID(5));
	EXPECT_TRUE(rid.booleanize());
	// The truth of a RID follows its id: RID(5) is true and the default one false.
	EXPECT_FALSE(Variant(RID()).booleanize());
	EXPECT_EQ(text(rid), "RID(5)");
}

TEST(VariantObjectTest, TypedObjectArrayRefusesOtherClasses) {
	stand_in::clear_engine_messages();
	TypedArray<RefCounted> counted;
	EXPECT_EQ(counted.get_typed_builtin(), uint32_t(Variant::OBJECT));
	EXPECT_EQ(counted.get_typed_class_name(), StringName("RefCounted"));
	Ref<RefCounted> ref = memnew(RefCounted);
	counted.append(Variant(ref.ptr()));
	// An empty Variant is accepted as a null element, so the size is 2 before the refusal below.
	counted.append(Variant());
	EXPECT_EQ(stand_in::engine_message_count(), 0u);

	Object *plain = memnew(Object);
	// Object is the base class of RefCounted, not a kind of it, so the element is refused: the
	// size stays 2 and two messages are logged.
	counted.append(Variant(plain));
	EXPECT_EQ(counted.size(), 2);
	EXPECT_EQ(stand_in::engine_message_count(), 2u);
	// The array did not take the object, so the test still has to free it.
	memdelete(plain);
}

} // namespace
