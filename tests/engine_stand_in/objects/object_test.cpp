// Object: class names and tests, metadata, scripts, dynamic access, signal connections.

#include "test_extension.hpp"

#include <godot_cpp/classes/weak_ref.hpp>
#include <godot_cpp/variant/callable.hpp>
#include <stand_in/script_stub.hpp>
#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <gtest/gtest.h>

namespace objects_test {
namespace {

using godot::stand_in::ScriptStub;

TEST(StandInObject, AnswersItsExactClassAndEveryAncestor) {
	Ref<ObjectsTestProbe> probe = memnew(ObjectsTestProbe);
	Ref<WeakRef> weak = memnew(WeakRef);
	Object *plain = memnew(Object);
	EXPECT_EQ(probe->get_class(), String("ObjectsTestProbe"));
	EXPECT_EQ(weak->get_class(), String("WeakRef"));
	EXPECT_EQ(plain->get_class(), String("Object"));
	// The chain from the exact class up to the root. The refusals below cover a class beside it in
	// the tree and a parent asked about its descendant.
	for (const char *name : { "ObjectsTestProbe", "RefCounted", "Object" }) {
		EXPECT_TRUE(probe->is_class(name)) << name;
	}
	EXPECT_FALSE(probe->is_class("ObjectsTestChild"));
	EXPECT_FALSE(probe->is_class("WeakRef"));
	EXPECT_FALSE(plain->is_class("RefCounted"));
	EXPECT_EQ(ObjectsTestProbe::get_class_static(), StringName("ObjectsTestProbe"));
	EXPECT_EQ(ObjectsTestProbe::get_parent_class_static(), StringName("RefCounted"));
	// Addresses are compared, not values: both calls must return the same stored name, so a
	// reference to it can be kept.
	EXPECT_EQ(&ObjectsTestProbe::get_class_static(), &ObjectsTestProbe::get_class_static());

	Object *as_object = probe.ptr();
	// Casting goes by the object's real class, not the pointer's static type: the same Object
	// pointer reaches the exact class and its parent, but not ObjectsTestChild. A null pointer
	// casts to null.
	EXPECT_EQ(Object::cast_to<ObjectsTestProbe>(as_object), probe.ptr());
	EXPECT_NE(Object::cast_to<RefCounted>(as_object), nullptr);
	EXPECT_EQ(Object::cast_to<ObjectsTestChild>(as_object), nullptr);
	EXPECT_EQ(Object::cast_to<RefCounted>(plain), nullptr);
	EXPECT_EQ(Object::cast_to<RefCounted>(static_cast<Object *>(nullptr)), nullptr);
	EXPECT_TRUE(probe->_is_extension_class());
	// WeakRef is supplied by the engine, so it answers false although it was made through memnew
	// like the probe.
	EXPECT_FALSE(weak->_is_extension_class());
	memdelete(plain);
}

// A virtual function of its own lands in the first slot after the three the object model has.
class ObjectsTestExtraVirtual : public RefCounted {
	GDCLASS(ObjectsTestExtraVirtual, RefCounted)

public:
	virtual int64_t extra() const { return 42; }
};

// The Itanium C++ ABI (Linux and mingw-w64) puts the virtual functions in declaration order:
// the extension-class query, the notification hook, then the two destructor entries.
TEST(StandInObject, VirtualFunctionsComeInTheirSlotOrder) {
	using Extra = int64_t (*)(const Wrapped *);
	Ref<ObjectsTestExtraVirtual> extended = memnew(ObjectsTestExtraVirtual);
	// Under this ABI the object's first word points to its virtual table, so reading one pointer
	// from the object's address gives the slots.
	void *const *extended_table = *reinterpret_cast<void *const *const *>(extended.ptr());
	// Slots 0 to 3 belong to the object model, which puts extra() at index 4. Another virtual
	// function in a base class would shift it, and this call would land in the wrong function.
	EXPECT_EQ(reinterpret_cast<Extra>(extended_table[4])(extended.ptr()), 42);

	using ExtensionQuery = bool (*)(const Wrapped *);
	using NotificationHook = void (*)(Wrapped *, int32_t, bool);
	Ref<ObjectsTestProbe> probe = memnew(ObjectsTestProbe);
	Ref<RefCounted> engine_object = memnew(RefCounted);
	void *const *probe_table = *reinterpret_cast<void *const *const *>(probe.ptr());
	void *const *engine_table = *reinterpret_cast<void *const *const *>(engine_object.ptr());
	// The same slot gives different answers for the two objects, so the override must sit in slot
	// 0 and not in a new slot of its own.
	EXPECT_TRUE(reinterpret_cast<ExtensionQuery>(probe_table[0])(probe.ptr()));
	EXPECT_FALSE(reinterpret_cast<ExtensionQuery>(engine_table[0])(engine_object.ptr()));
	// memnew has already delivered one post-initialize notification, so the counter is cleared
	// before the hook is called through the table.
	Observed::postinitialize_count = 0;
	reinterpret_cast<NotificationHook>(probe_table[1])(probe.ptr(), Object::NOTIFICATION_POSTINITIALIZE, false);
	EXPECT_EQ(Observed::postinitialize_count, 1);
}

#ifndef _WIN32
TEST(StandInObjectDeathTest, AnObjectMadeWithoutMemnewStopsTheProcess) {
	// The statement runs in a child process, so the test run survives it. The empty pattern
	// accepts whatever the child prints: ending is what counts, not the message.
	EXPECT_DEATH({ ObjectsTestChild child; }, "");
}
#endif

TEST(StandInObject, MetadataStoresReplacesAndRemoves) {
	Ref<RefCounted> object = memnew(RefCounted);
	test_host::LogWatch log;
	EXPECT_FALSE(object->has_meta("mirn_flag"));
	object->set_meta("mirn_flag", true);
	// Replaces the first value although its type differs, bool and then int.
	object->set_meta("mirn_flag", 7);
	EXPECT_TRUE(object->has_meta("mirn_flag"));
	EXPECT_EQ(object->get_meta("mirn_flag"), Variant(7));
	// Storing nil erases the entry, so has_meta() cannot be true for a key whose value is nil.
	object->set_meta("mirn_flag", Variant());
	EXPECT_FALSE(object->has_meta("mirn_flag"));
	object->set_meta("other", 1);
	object->remove_meta("other");
	EXPECT_FALSE(object->has_meta("other"));
	EXPECT_TRUE(log.empty());
}

TEST(StandInObject, AMissingMetaReadWithANilDefaultPrintsTheEnginesError) {
	Ref<RefCounted> object = memnew(RefCounted);
	test_host::LogWatch log;
	EXPECT_EQ(object->get_meta("absent", 0), Variant(0));
	EXPECT_EQ(object->get_meta("absent", false), Variant(false));
	// A null object still makes a Variant of type OBJECT, so it counts as a given default and
	// keeps the read silent.
	EXPECT_EQ(object->get_meta("absent", Variant(static_cast<Object *>(nullptr))).get_type(), Variant::OBJECT);
	EXPECT_TRUE(log.empty());

	// Leaving the default out is the same as passing nil: the read answers nil and logs one error.
	// Code that probes for a key should pass a non-nil default or ask has_meta() first.
	EXPECT_EQ(object->get_meta("absent").get_type(), Variant::NIL);
	ASSERT_EQ(log.count(), 1u);
	EXPECT_TRUE(log.contains("The object does not have any 'meta' values with the key 'absent'."));
}

TEST(StandInObject, SetMetaRefusesNamesThatAreNotIdentifiers) {
	Ref<RefCounted> object = memnew(RefCounted);
	// One name for each way to fail: empty, a leading digit, a space, a dash and a letter outside
	// ASCII.
	for (const char *name : { "", "1abc", "with space", "dash-ed", "ünicode" }) {
		// A new watch for each name, so the count of one below belongs to this name alone.
		test_host::LogWatch log;
		object->set_meta(StringName(name), 1);
		EXPECT_FALSE(object->has_meta(StringName(name))) << name;
		EXPECT_EQ(log.count(), 1u) << name;
		EXPECT_TRUE(log.contains("Invalid metadata identifier: '")) << name;
	}
	test_host::LogWatch log;
	// A leading underscore is fine, and so is a digit after the first character.
	object->set_meta("_ok_9", 1);
	EXPECT_TRUE(object->has_meta("_ok_9"));
	EXPECT_TRUE(log.empty());
}

TEST(StandInObject, ScriptIsNilUntilOneIsAttached) {
	Ref<RefCounted> object = memnew(RefCounted);
	EXPECT_EQ(object->get_script().get_type(), Variant::NIL);
	Ref<ScriptStub> script = memnew(ScriptStub);
	object->set_script(script);
	EXPECT_EQ(object->get_script(), Variant(script));
	// Nil detaches and clears the stored value, unlike the null script object further down.
	object->set_script(Variant());
	EXPECT_EQ(object->get_script().get_type(), Variant::NIL);

	test_host::LogWatch log;
	// A null script object detaches, but the engine keeps it as the script value.
	object->set_script(script);
	object->set_script(Ref<ScriptStub>());
	// The type stays OBJECT though no script is attached, so a check against nil would take this
	// object for a scripted one. Setting nil afterwards brings back the clean state.
	EXPECT_EQ(object->get_script().get_type(), Variant::OBJECT);
	EXPECT_EQ(object->get_script().get_validated_object(), nullptr);
	EXPECT_EQ(object->_get_script_stub(), nullptr);
	EXPECT_TRUE(log.empty());
	object->set_script(Variant());
	EXPECT_EQ(object->get_script().get_type(), Variant::NIL);

	// A value that is no script is refused with an error, and the object stays without a script.
	object->set_script(5);
	EXPECT_EQ(object->get_script().get_type(), Variant::NIL);
	EXPECT_TRUE(log.contains("Cannot set object script."));
}

TEST(StandInObject, AScriptStubGivesPropertiesAndMethods) {
	Ref<ScriptStub> script = memnew(ScriptStub);
	script->add_property("floor_face", 3);
	script->add_method("floor_probe", [](Object &p_self, const std::vector<Variant> &p_args) {
		// The argument count plus the property, read back through the object itself, so the result
		// shows that both the arguments and the right instance arrived.
		return Variant(int64_t(p_args.size()) + int64_t(p_self.get("floor_face")));
	});
	Ref<RefCounted> first = memnew(RefCounted);
	Ref<RefCounted> second = memnew(RefCounted);
	first->set_script(script);
	second->set_script(script);

	test_host::LogWatch log;
	EXPECT_EQ(first->get("floor_face"), Variant(3));
	// The script supplies the starting value and each object keeps its own copy: `first` goes to
	// 10 while `second` stays at 3.
	first->set("floor_face", 10);
	EXPECT_EQ(first->get("floor_face"), Variant(10));
	EXPECT_EQ(second->get("floor_face"), Variant(3));
	// Two arguments plus the stored 10 make 12.
	EXPECT_EQ(first->call("floor_probe", 1, 2), Variant(12));
	EXPECT_TRUE(first->has_method("floor_probe"));

	// Unknown properties and methods are passed over silently and answer nil, so a misspelt name
	// shows up in the result and not in the log.
	first->set("unknown", 1);
	EXPECT_EQ(first->get("unknown").get_type(), Variant::NIL);
	EXPECT_EQ(first->call("unknown_method").get_type(), Variant::NIL);
	EXPECT_FALSE(first->has_method("unknown_method"));
	EXPECT_TRUE(log.empty());

	// The property goes away with the script, including the 10 that was written to this object.
	first->set_script(Variant());
	EXPECT_EQ(first->get("floor_face").get_type(), Variant::NIL);
}

TEST(StandInObject, AScriptMethodCalledWithTheWrongArgumentCountAnswersNilWithoutRunning) {
	Ref<ScriptStub> script = memnew(ScriptStub);
	int runs = 0;
	script->add_method("has_upper_overlap", [&](Object &, const std::vector<Variant> &) {
		runs++;
		// The trailing 3 is the argument count the method insists on. The floor_probe method above
		// gives none.
		return Variant(true);
	}, 3);
	Ref<RefCounted> support = memnew(RefCounted);
	support->set_script(script);

	test_host::LogWatch log;
	EXPECT_EQ(support->call("has_upper_overlap", 1, 2, 3), Variant(true));
	EXPECT_EQ(support->call("has_upper_overlap", 1, 2).get_type(), Variant::NIL);
	EXPECT_EQ(support->call("has_upper_overlap", 1, 2, 3, 4).get_type(), Variant::NIL);
	// One run for three calls: two and four arguments miss the required three and are turned away
	// before the body, with nothing in the log.
	EXPECT_EQ(runs, 1);
	EXPECT_TRUE(log.empty());
}

TEST(StandInObject, SignalConnectionListsAreEmptyUntilConnected) {
	Ref<RefCounted> source = memnew(RefCounted);
	Ref<RefCounted> target = memnew(RefCounted);
	EXPECT_TRUE(source->get_signal_connection_list("visibility_changed").is_empty());
	EXPECT_EQ(source->connect("visibility_changed", Callable(target.ptr(), "on_changed")), OK);
	EXPECT_EQ(source->get_signal_connection_list("visibility_changed").size(), 1);
	// Connections are listed by signal, so this one stays empty after the connect above.
	EXPECT_TRUE(source->get_signal_connection_list("property_list_changed").is_empty());

	test_host::LogWatch log;
	// This Callable is a new one with the same object and method, and it counts as the same
	// connection. The repeat is refused, and the disconnect below can likewise use a fresh
	// Callable.
	EXPECT_EQ(source->connect("visibility_changed", Callable(target.ptr(), "on_changed")), ERR_INVALID_PARAMETER);
	EXPECT_EQ(log.count(), 1u);
	source->disconnect("visibility_changed", Callable(target.ptr(), "on_changed"));
	EXPECT_TRUE(source->get_signal_connection_list("visibility_changed").is_empty());
}

} // namespace
} // namespace objects_test
