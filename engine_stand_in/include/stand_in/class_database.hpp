#pragma once

// The tests' window on the stand-in's class database and object database: what is registered,
// by which library and in which order, each class's bound methods, instantiation by class name
// through the class's create callback, script-style calls, and the live objects.
// Library code never includes this header.

#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace godot::stand_in {

struct ArgumentRecord {
	std::string name; // empty for a return value
	Variant::Type type = Variant::NIL;
	std::string class_name; // object types: the class of the parameter
	uint32_t hint = 0; // PROPERTY_HINT_ARRAY_TYPE for a typed Array, PROPERTY_HINT_RESOURCE_TYPE for a Ref
	std::string hint_string; // the element type of a typed Array, the class of a Ref
	GDExtensionClassMethodArgumentMetadata metadata = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	uint32_t usage = 0; // a Variant carries PROPERTY_USAGE_NIL_IS_VARIANT
};

struct MethodRecord {
	std::string name;
	std::vector<ArgumentRecord> arguments;
	bool has_return = false;
	ArgumentRecord return_value;
	bool is_const = false;
	bool is_vararg = false;
	bool is_static = false;
	uint32_t flags = 0;
	std::vector<Variant> default_arguments; // for the trailing arguments
};

struct ClassRecord {
	std::string name;
	std::string parent;
	bool is_extension = false;
	bool is_virtual = false;
	bool is_abstract = false;
	bool is_exposed = true;
	bool is_runtime = false;
	GDExtensionClassLibraryPtr library = nullptr; // null for the engine's own classes
	GDExtensionInitializationLevel level = GDEXTENSION_INITIALIZATION_CORE;
	std::vector<MethodRecord> methods; // in binding order
	std::vector<std::string> properties;
	std::vector<std::string> signals;
	std::vector<std::string> constants;
	std::vector<std::string> enums;
};

enum class ClassEventKind {
	REGISTERED,
	UNREGISTERED,
};

struct ClassEvent {
	ClassEventKind kind = ClassEventKind::REGISTERED;
	std::string class_name;
	GDExtensionClassLibraryPtr library = nullptr;
	GDExtensionInitializationLevel level = GDEXTENSION_INITIALIZATION_CORE;
};

bool class_exists(const std::string &p_class);
std::optional<ClassRecord> find_class(const std::string &p_class);
// Every registered class, in registration order (the engine's own classes first).
std::vector<std::string> class_list();
// Registrations and unregistrations of extension classes since the process started, oldest first.
std::vector<ClassEvent> class_events();

// A new instance of a registered class, made by its create callback as the engine makes one for
// a script; null for an unknown, abstract or virtual class. A RefCounted instance comes back with
// no reference taken: wrap it in a Ref or a Variant at once.
Object *instantiate(const std::string &p_class, bool p_notify_postinitialize = true);

// A script's call: the object's script stub first, then its classes' bound methods, with the
// engine's argument checks and conversions.
Variant call_method(Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error);

std::size_t live_object_count();
bool has_received_notification(const Object *p_object, int32_t p_what);

// Forgets godot-cpp's state for a library token once the library is unloaded, so that the same
// entry can be loaded again under a new token. Classes still registered are unregistered.
void release_library(GDExtensionClassLibraryPtr p_library);

} // namespace godot::stand_in
