#pragma once

// A small extension for the stand-in's own tests: GDCLASS classes, bound methods of every kind the
// libraries bind, and entry functions of its own.

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/godot.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/typed_array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <gdextension_interface.h>

#include <cstdint>
#include <vector>

namespace objects_test {

using namespace godot;

// Counts what reached the classes' notification hooks and destructors.
struct Observed {
	static inline int postinitialize_count = 0;
	static inline int predelete_count = 0;
	static inline int child_destructions = 0;
	static inline std::vector<int> levels_initialized;
	static inline std::vector<int> levels_terminated;
};

class ObjectsTestChild : public RefCounted {
	GDCLASS(ObjectsTestChild, RefCounted)

protected:
	static void _bind_methods() {}

public:
	// Hands out a strong reference to itself, made from the raw pointer (an init_ref on an object
	// that already has a reference).
	Ref<ObjectsTestChild> self_reference() { return Ref<ObjectsTestChild>(this); }

	~ObjectsTestChild() override { Observed::child_destructions++; }
};

class ObjectsTestProbe : public RefCounted {
	GDCLASS(ObjectsTestProbe, RefCounted)

	int64_t counter = 0;

protected:
	static void _bind_methods();
	void _notification(int p_what);

public:
	int64_t add(int64_t p_a, int64_t p_b) const { return p_a + p_b; }
	double scale(double p_value, double p_factor) const { return p_value * p_factor; }
	int32_t small() const { return -7; }
	bool flag(bool p_value) const { return !p_value; }
	String describe(const String &p_text, const StringName &p_name) const { return p_text + "/" + String(p_name); }
	Variant echo(const Variant &p_value) const { return p_value; }
	double length(const Vector3 &p_vector) const { return double(p_vector.length()); }
	int64_t count(const Array &p_items) const { return p_items.size(); }
	int64_t byte_sum(const PackedByteArray &p_bytes) const;
	// -1 for null: a wrong-class object arrives as null.
	int64_t counter_of(ObjectsTestProbe *p_other) const { return p_other != nullptr ? p_other->counter : -1; }
	bool is_object(Object *p_object) const { return p_object != nullptr; }
	Ref<RefCounted> make_child() const { return Ref<ObjectsTestChild>(memnew(ObjectsTestChild)); }
	void bump() { counter++; }
	int64_t get_counter() const { return counter; }
	TypedArray<Vector2i> cells(int64_t p_count) const;
	bool holds(const Ref<ObjectsTestChild> &p_child) const { return p_child.is_valid(); }
	double alpha(const Color &p_color) const { return double(p_color.a); }
};

// Binds what the class database must refuse.
class ObjectsTestFaulty : public RefCounted {
	GDCLASS(ObjectsTestFaulty, RefCounted)

protected:
	static void _bind_methods();

public:
	int64_t twice(int64_t p_value) const { return 2 * p_value; }
	int64_t one(int64_t p_value) const { return p_value; }
};

// An extension class derived from another library's extension class.
class ObjectsTestDerived : public ObjectsTestProbe {
	GDCLASS(ObjectsTestDerived, ObjectsTestProbe)

protected:
	static void _bind_methods();

public:
	int64_t twice_counter() const { return 2 * get_counter(); }
};

// A property, a signal and a constant: what the libraries' classes must not have.
class ObjectsTestPropertied : public RefCounted {
	GDCLASS(ObjectsTestPropertied, RefCounted)

	int64_t level = 1;

protected:
	static void _bind_methods();

public:
	enum { LEVEL_MAX = 9 };

	void set_level(int64_t p_level) { level = p_level; }
	int64_t get_level() const { return level; }
};

// Registered only to check the class flags.
class ObjectsTestVirtual : public RefCounted {
	GDCLASS(ObjectsTestVirtual, RefCounted)

protected:
	static void _bind_methods() {}
};

} // namespace objects_test

// Registers ObjectsTestChild and ObjectsTestProbe at SCENE.
extern "C" GDExtensionBool GDE_EXPORT objects_test_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization);
// Registers ObjectsTestFaulty, ObjectsTestPropertied and ObjectsTestVirtual (virtual) at SCENE.
extern "C" GDExtensionBool GDE_EXPORT objects_faulty_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization);
// Registers ObjectsTestDerived, whose parent objects_test_init registers.
extern "C" GDExtensionBool GDE_EXPORT objects_derived_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization);
// Forgets to register an initializer.
extern "C" GDExtensionBool GDE_EXPORT objects_incomplete_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization);
