/*
 * Godot extension classes that expose C++ methods to the engine, and four C entry points that load
 * them in different combinations. Each entry point hands its own initializer to the shared load
 * helper, and the initializers register classes only when the SCENE level arrives. Registering a
 * class runs its _bind_methods, which gives the methods the names and argument lists that callers
 * see. Notifications and level changes are written to the static Observed record, which all
 * instances share and which nothing here resets.
 */
#include "test_extension.hpp"

namespace objects_test {

void ObjectsTestProbe::_bind_methods() {
	ClassDB::bind_method(D_METHOD("add", "a", "b"), &ObjectsTestProbe::add);
	// DEFVAL fills the last argument, so a call through the engine with only value 3 gives 6.0. A
	// direct C++ call to scale has no default and must pass both arguments.
	ClassDB::bind_method(D_METHOD("scale", "value", "factor"), &ObjectsTestProbe::scale, DEFVAL(2.0));
	ClassDB::bind_method(D_METHOD("small"), &ObjectsTestProbe::small);
	ClassDB::bind_method(D_METHOD("flag", "value"), &ObjectsTestProbe::flag);
	ClassDB::bind_method(D_METHOD("describe", "text", "name"), &ObjectsTestProbe::describe);
	ClassDB::bind_method(D_METHOD("echo", "value"), &ObjectsTestProbe::echo);
	ClassDB::bind_method(D_METHOD("length", "vector"), &ObjectsTestProbe::length);
	ClassDB::bind_method(D_METHOD("count", "items"), &ObjectsTestProbe::count);
	ClassDB::bind_method(D_METHOD("byte_sum", "bytes"), &ObjectsTestProbe::byte_sum);
	ClassDB::bind_method(D_METHOD("counter_of", "other"), &ObjectsTestProbe::counter_of);
	ClassDB::bind_method(D_METHOD("is_object", "object"), &ObjectsTestProbe::is_object);
	ClassDB::bind_method(D_METHOD("make_child"), &ObjectsTestProbe::make_child);
	ClassDB::bind_method(D_METHOD("bump"), &ObjectsTestProbe::bump);
	// A second name for the same C++ method: calls to bump and bump_again raise one counter, so
	// one call to each leaves get_counter at 2.
	ClassDB::bind_method(D_METHOD("bump_again"), &ObjectsTestProbe::bump);
	ClassDB::bind_method(D_METHOD("get_counter"), &ObjectsTestProbe::get_counter);
	ClassDB::bind_method(D_METHOD("cells", "count"), &ObjectsTestProbe::cells);
	ClassDB::bind_method(D_METHOD("holds", "child"), &ObjectsTestProbe::holds);
	ClassDB::bind_method(D_METHOD("alpha", "color"), &ObjectsTestProbe::alpha);
}

// Builds a typed list of points on a falling diagonal: a count of 3 gives (0, 0), (1, -1), (2,
// -2). A zero or negative count skips the loop and returns an empty array that still has the
// Vector2i element type.
TypedArray<Vector2i> ObjectsTestProbe::cells(int64_t p_count) const {
	TypedArray<Vector2i> cells;
	for (int64_t i = 0; i < p_count; i++) {
		cells.push_back(Vector2i(int32_t(i), int32_t(-i)));
	}
	return cells;
}

// Counts the start and the end of object lifetimes. The counters are static, so they add up over
// all probes rather than describing one.
void ObjectsTestProbe::_notification(int p_what) {
	if (p_what == NOTIFICATION_POSTINITIALIZE) {
		Observed::postinitialize_count++;
	} else if (p_what == NOTIFICATION_PREDELETE) {
		Observed::predelete_count++;
	}
}

// Adds the bytes as unsigned values into 64 bits, so 200 and 100 give 300 instead of wrapping at
// 256. An empty array gives 0.
int64_t ObjectsTestProbe::byte_sum(const PackedByteArray &p_bytes) const {
	int64_t sum = 0;
	for (int64_t i = 0; i < p_bytes.size(); i++) {
		sum += p_bytes[i];
	}
	return sum;
}

void ObjectsTestFaulty::_bind_methods() {
	ClassDB::bind_method(D_METHOD("twice", "value"), &ObjectsTestFaulty::twice);
	// Deliberately reuses the name bound just above, this time for a different method.
	ClassDB::bind_method(D_METHOD("twice", "value"), &ObjectsTestFaulty::one);
	// Deliberately names two arguments for a method that takes one.
	ClassDB::bind_method(D_METHOD("one", "value", "extra"), &ObjectsTestFaulty::one);
}

void ObjectsTestDerived::_bind_methods() {
	ClassDB::bind_method(D_METHOD("twice_counter"), &ObjectsTestDerived::twice_counter);
}

void ObjectsTestPropertied::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_level", "level"), &ObjectsTestPropertied::set_level);
	ClassDB::bind_method(D_METHOD("get_level"), &ObjectsTestPropertied::get_level);
	// The setter and getter are given by name, so both must be bound before the property that
	// refers to them.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
	ADD_SIGNAL(MethodInfo("level_changed"));
	BIND_CONSTANT(LEVEL_MAX);
}

namespace {

void initialize_module(ModuleInitializationLevel p_level) {
	// Recorded before the SCENE test, so levels that register nothing are still seen, in order of
	// arrival.
	Observed::levels_initialized.push_back(p_level);
	if (p_level != MODULE_INITIALIZATION_LEVEL_SCENE) {
		return;
	}
	GDREGISTER_CLASS(ObjectsTestChild);
	GDREGISTER_CLASS(ObjectsTestProbe);
}

void terminate_module(ModuleInitializationLevel p_level) {
	Observed::levels_terminated.push_back(p_level);
}

void initialize_faulty_module(ModuleInitializationLevel p_level) {
	if (p_level != MODULE_INITIALIZATION_LEVEL_SCENE) {
		return;
	}
	GDREGISTER_CLASS(ObjectsTestFaulty);
	GDREGISTER_CLASS(ObjectsTestPropertied);
	GDREGISTER_VIRTUAL_CLASS(ObjectsTestVirtual);
}

// Registers only the derived class. Its parent, ObjectsTestProbe, has to be registered before this
// runs.
void initialize_derived_module(ModuleInitializationLevel p_level) {
	if (p_level == MODULE_INITIALIZATION_LEVEL_SCENE) {
		GDREGISTER_CLASS(ObjectsTestDerived);
	}
}

// load registers a terminator unconditionally, so entry points with nothing to undo pass this
// empty one.
void terminate_nothing(ModuleInitializationLevel) {}

} // namespace

} // namespace objects_test

using namespace godot;

namespace {

// Common body of the entry points. A null initializer is skipped rather than registered, so init()
// then runs on a setup that has a terminator and a minimum level but no initializer. Its result
// goes straight back to the caller.
GDExtensionBool load(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization, GDExtensionBinding::Callback p_initializer, GDExtensionBinding::Callback p_terminator) {
	GDExtensionBinding::InitObject init_obj(p_get_proc_address, p_library, r_initialization);
	if (p_initializer != nullptr) {
		init_obj.register_initializer(p_initializer);
	}
	init_obj.register_terminator(p_terminator);
	init_obj.set_minimum_library_initialization_level(MODULE_INITIALIZATION_LEVEL_SCENE);
	return init_obj.init();
}

} // namespace

extern "C" GDExtensionBool GDE_EXPORT objects_test_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) {
	return load(p_get_proc_address, p_library, r_initialization, objects_test::initialize_module, objects_test::terminate_module);
}

extern "C" GDExtensionBool GDE_EXPORT objects_faulty_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) {
	return load(p_get_proc_address, p_library, r_initialization, objects_test::initialize_faulty_module, objects_test::terminate_nothing);
}

extern "C" GDExtensionBool GDE_EXPORT objects_derived_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) {
	return load(p_get_proc_address, p_library, r_initialization, objects_test::initialize_derived_module, objects_test::terminate_nothing);
}

extern "C" GDExtensionBool GDE_EXPORT objects_incomplete_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) {
	return load(p_get_proc_address, p_library, r_initialization, nullptr, objects_test::terminate_nothing);
}
