#pragma once

// What the stand-in's object model, class database and binding share inside src/.

#include "godot_cpp/classes/object.hpp"
#include "godot_cpp/core/method_bind.hpp"
#include "godot_cpp/variant/string_name.hpp"

#include <gdextension_interface.h>

#include <string>

namespace godot::internal {

std::string to_std_string(const StringName &p_name);
std::string to_std_string(const String &p_text);

// Object database: ids are handed out once and never again.
uint64_t register_instance(Object *p_object, bool p_ref_counted);
void unregister_instance(uint64_t p_id);

// The bound method or property accessor of an object's classes, nearest class first.
MethodBind *find_method_bind(const Object *p_object, const StringName &p_method);
struct PropertyAccessors {
	StringName setter;
	StringName getter;
};
bool find_property(const Object *p_object, const StringName &p_property, PropertyAccessors &r_accessors);

// A script's call on an object: its script stub first, then its classes' bound methods.
Variant call_method(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error);

// The library (entry) and level that class registrations and unregistrations belong to while an
// initialization callback runs.
struct RegistrationScope {
	GDExtensionClassLibraryPtr previous_library;
	GDExtensionInitializationLevel previous_level;
	RegistrationScope(GDExtensionClassLibraryPtr p_library, GDExtensionInitializationLevel p_level);
	~RegistrationScope();
};
GDExtensionClassLibraryPtr registering_library();
void unregister_all_classes_of(GDExtensionClassLibraryPtr p_library);
GDExtensionInitializationLevel registering_level();

} // namespace godot::internal
