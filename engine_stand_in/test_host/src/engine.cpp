/*
 * Plays the engine's part in loading an extension: it calls the entry function with a lookup for
 * interface functions, keeps the record the entry fills, and runs that record's level callbacks.
 * The constructor puts the version and the missing names into a thread-local while the entry runs,
 * and the lookup functions read them there. level_up pairs each initialize with one deinitialize.
 * Creating objects, calling methods and reading class records are passed on to the stand_in
 * functions, and the library token picks out which classes and events belong to this Engine.
 */
#include "test_host/engine.hpp"

#include <stand_in/engine_calls.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <stand_in/engine_log.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace test_host {

namespace {

// The entry's lookup function has no user data: it answers for the engine being loaded.
struct Loading {
	EngineVersion version;
	// Points at the constructor's parameter, so it holds good just for the duration of the entry
	// call. It is null when this thread is loading no engine, and then no name counts as missing.
	const std::vector<std::string> *missing = nullptr;
};
// Kept per thread so that engines loading on two threads do not see each other's version.
thread_local Loading loading;

std::string describe(const char *p_description, const char *p_message) {
	// A std::string may not be made from a null pointer, so a null description becomes empty text.
	// A null or empty message leaves out the colon too.
	std::string text = p_description != nullptr ? p_description : "";
	if (p_message != nullptr && p_message[0] != '\0') {
		text += ": ";
		text += p_message;
	}
	return text;
}

void host_print_error(const char *p_description, const char *, const char *, int32_t, GDExtensionBool) {
	// The last argument tells the kind: false for an error, true for a warning. The source
	// position the caller passes is dropped.
	godot::stand_in::print_engine_message(describe(p_description, nullptr), false);
}

void host_print_error_with_message(const char *p_description, const char *p_message, const char *, const char *, int32_t, GDExtensionBool) {
	godot::stand_in::print_engine_message(describe(p_description, p_message), false);
}

void host_print_warning(const char *p_description, const char *, const char *, int32_t, GDExtensionBool) {
	godot::stand_in::print_engine_message(describe(p_description, nullptr), true);
}

void host_print_warning_with_message(const char *p_description, const char *p_message, const char *, const char *, int32_t, GDExtensionBool) {
	godot::stand_in::print_engine_message(describe(p_description, p_message), true);
}

void host_get_godot_version2(GDExtensionGodotVersion2 *r_version) {
	// r_version->string points here after the function returns, so the buffer cannot be an
	// ordinary local. The next version query on the same thread overwrites it.
	static thread_local char text[64];
	const EngineVersion &v = loading.version;
	std::snprintf(text, sizeof(text), "Godot Engine v%u.%u.%u.stable.stand_in", unsigned(v.major), unsigned(v.minor), unsigned(v.patch));
	*r_version = {};
	r_version->major = v.major;
	r_version->minor = v.minor;
	r_version->patch = v.patch;
	// Minor and patch take one byte each below the major number: 4.7.0 gives 0x040700. Such
	// numbers compare in version order while both stay below 256.
	r_version->hex = (v.major << 16) | (v.minor << 8) | v.patch;
	r_version->status = "stable";
	r_version->build = "stand_in";
	r_version->hash = "";
	r_version->string = text;
}

void host_get_godot_version(GDExtensionGodotVersion *r_version) {
	// The older record is filled from the newer one. Its string points at the thread's buffer and
	// not into this local, so it outlives the call.
	GDExtensionGodotVersion2 version;
	host_get_godot_version2(&version);
	*r_version = { version.major, version.minor, version.patch, version.string };
}

// Every other interface function: the stand-in reaches the engine directly, so these are only
// present, never called.
void host_unused_function() {}

// The lookup has a single return type for functions of different signatures; the caller must cast
// back to the right one before calling.
template <typename F>
GDExtensionInterfaceFunctionPtr as_interface_function(F p_function) {
	return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(p_function);
}

GDExtensionInterfaceFunctionPtr host_get_proc_address(const char *p_name) {
	const std::string name = p_name;
	// Checked before the table, so a test can hide even print_error by naming it.
	if (loading.missing != nullptr && std::find(loading.missing->begin(), loading.missing->end(), name) != loading.missing->end()) {
		return nullptr;
	}
	static const std::pair<const char *, GDExtensionInterfaceFunctionPtr> answered[] = {
		{ "print_error", as_interface_function(&host_print_error) },
		{ "print_error_with_message", as_interface_function(&host_print_error_with_message) },
		{ "print_warning", as_interface_function(&host_print_warning) },
		{ "print_warning_with_message", as_interface_function(&host_print_warning_with_message) },
		{ "get_godot_version2", as_interface_function(&host_get_godot_version2) },
		{ "get_godot_version", as_interface_function(&host_get_godot_version) },
	};
	for (const auto &[known, function] : answered) {
		if (name == known) {
			return function;
		}
	}
	// The answer is not null, so an entry that checks its lookups for null carries on.
	return as_interface_function(&host_unused_function);
}

// Library tokens are never reused, so each load's class events stay its own.
GDExtensionClassLibraryPtr new_library_token() {
	static std::atomic<uintptr_t> next{ 1 };
	// Counting from 1 keeps a token from being null: the first is 16, the next 32. Here they serve
	// as identities and are not read through.
	return reinterpret_cast<GDExtensionClassLibraryPtr>(next.fetch_add(1) * 16);
}

} // namespace

Engine::Engine(GDExtensionInitializationFunction p_entry, EngineVersion p_version, std::vector<std::string> p_missing_functions) :
		library_token(new_library_token()) {
	// Put back after the call, so an entry that loads another Engine on this thread finds its own
	// version and missing names again.
	const Loading previous = loading;
	loading = { p_version, &p_missing_functions };
	entry_result = p_entry(&host_get_proc_address, library_token, &init_record) != 0;
	loading = previous;
}

Engine::~Engine() {
	// The levels go down first because their callbacks belong to the library that release_library
	// then forgets.
	deinitialize_all();
	godot::stand_in::release_library(library_token);
}

void Engine::initialize(GDExtensionInitializationLevel p_level) {
	// The record starts out zeroed, so after an entry that filled in nothing this call does
	// nothing. The level then stays marked as down, and deinitialize skips it as well.
	if (init_record.initialize == nullptr || level_up[p_level] != 0) {
		return;
	}
	init_record.initialize(init_record.userdata, p_level);
	level_up[p_level] = 1;
}

void Engine::deinitialize(GDExtensionInitializationLevel p_level) {
	if (init_record.deinitialize == nullptr || level_up[p_level] == 0) {
		return;
	}
	init_record.deinitialize(init_record.userdata, p_level);
	level_up[p_level] = 0;
}

void Engine::initialize_all() {
	for (int level = GDEXTENSION_INITIALIZATION_CORE; level < GDEXTENSION_MAX_INITIALIZATION_LEVEL; level++) {
		initialize(GDExtensionInitializationLevel(level));
	}
}

void Engine::deinitialize_all() {
	// Runs backwards so that a level goes down before the ones it was built on. With only CORE and
	// SCENE up, SCENE goes first, then CORE, and the calls for the other levels return at once.
	for (int level = GDEXTENSION_MAX_INITIALIZATION_LEVEL - 1; level >= GDEXTENSION_INITIALIZATION_CORE; level--) {
		deinitialize(GDExtensionInitializationLevel(level));
	}
}

std::vector<std::string> Engine::classes() const {
	std::vector<std::string> mine;
	for (const std::string &name : godot::stand_in::class_list()) {
		std::optional<ClassRecord> record = godot::stand_in::find_class(name);
		// The token comparison keeps apart the classes of several engines loaded side by side.
		if (record && record->is_extension && record->library == library_token) {
			mine.push_back(name);
		}
	}
	return mine;
}

std::vector<ClassEvent> Engine::class_events() const {
	std::vector<ClassEvent> mine;
	for (const ClassEvent &event : godot::stand_in::class_events()) {
		if (event.library == library_token) {
			mine.push_back(event);
		}
	}
	return mine;
}

std::optional<ClassRecord> Engine::class_info(const std::string &p_class) {
	return godot::stand_in::find_class(p_class);
}

std::optional<MethodRecord> Engine::method_info(const std::string &p_class, const std::string &p_method) {
	std::optional<ClassRecord> record = class_info(p_class);
	if (record) {
		for (const MethodRecord &method : record->methods) {
			if (method.name == p_method) {
				return method;
			}
		}
	}
	// An unknown class and an unknown method give the same empty answer.
	return std::nullopt;
}

godot::Variant Engine::create(const std::string &p_class, bool p_notify_postinitialize) {
	// Must be a named local: a temporary would end at once, while this one lasts until the
	// returned Variant has been made.
	const godot::stand_in::crossing::EngineSide engine_side; // the engine plays its own part
	godot::Object *object = godot::stand_in::instantiate(p_class, p_notify_postinitialize);
	if (object == nullptr) {
		return godot::Variant();
	}
	// A Variant made from the object takes a RefCounted one's first reference.
	return godot::Variant(object);
}

CallResult Engine::call_with(const godot::Variant &p_object, const godot::StringName &p_method, const godot::Variant **p_args, int p_argcount) {
	const godot::stand_in::crossing::EngineSide engine_side; // the engine plays its own part
	CallResult result;
	// The method's answer is returned, while the call error is written through the reference to
	// result.error. get_validated_object gives null for a freed object instead of its old pointer.
	result.value = godot::stand_in::call_method(p_object.get_validated_object(), p_method, p_args, p_argcount, result.error);
	return result;
}

std::size_t live_object_count() {
	return godot::stand_in::live_object_count();
}

bool received_notification(const godot::Object *p_object, int32_t p_what) {
	return godot::stand_in::has_received_notification(p_object, p_what);
}

bool received_notification(const godot::Variant &p_object, int32_t p_what) {
	// Goes through the validated pointer for the same reason as call_with, then uses the overload
	// above.
	return received_notification(p_object.get_validated_object(), p_what);
}

} // namespace test_host
