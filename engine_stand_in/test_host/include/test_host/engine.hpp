#pragma once

// The test host: plays the engine for an extension's entry function.
//
//     test_host::Engine engine(ostrel_collision_init, { 4, 7, 0 });
//     ASSERT_TRUE(engine.loaded());
//     engine.initialize_all();                              // levels CORE .. EDITOR
//     Variant kernel = engine.create("OstrelCollisionKernel");
//     Variant hit = engine.call(kernel, "ray", from, to);    // as a script calls it
//     // ~Engine: deinitializes the levels still up (EDITOR .. CORE) and forgets the library.
//
// Each Engine loads the entry under a library token of its own, so several may be loaded in one
// process, one after another or side by side, without sharing godot-cpp's per-library state.

#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <stand_in/class_database.hpp>

#include <gdextension_interface.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_host {

using godot::stand_in::ArgumentRecord;
using godot::stand_in::ClassEvent;
using godot::stand_in::ClassEventKind;
using godot::stand_in::ClassRecord;
using godot::stand_in::MethodRecord;

struct EngineVersion {
	uint32_t major = 4;
	uint32_t minor = 7;
	uint32_t patch = 0;
};

struct CallResult {
	godot::Variant value;
	GDExtensionCallError error{ GDEXTENSION_CALL_OK, 0, 0 };

	bool ok() const { return error.error == GDEXTENSION_CALL_OK; }
};

class Engine {
public:
	// Calls the entry at once, with an interface lookup that reports p_version from
	// get_godot_version2, sends print_error and its kin to the engine log, and answers null for
	// the functions named in p_missing_functions.
	explicit Engine(GDExtensionInitializationFunction p_entry, EngineVersion p_version = {}, std::vector<std::string> p_missing_functions = {});
	~Engine();
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;

	// What the entry answered, and the record it filled.
	bool loaded() const { return entry_result; }
	const GDExtensionInitialization &initialization() const { return init_record; }
	GDExtensionClassLibraryPtr library() const { return library_token; }

	// The engine's level calls. A level may be initialized again only after it was deinitialized.
	void initialize(GDExtensionInitializationLevel p_level);
	void deinitialize(GDExtensionInitializationLevel p_level);
	void initialize_all(); // CORE, SERVERS, SCENE, EDITOR
	void deinitialize_all(); // the levels that are up, EDITOR first

	// This library's classes now registered, in registration order, and its register and
	// unregister events since it was loaded.
	std::vector<std::string> classes() const;
	std::vector<ClassEvent> class_events() const;

	// Any class of the class database.
	static std::optional<ClassRecord> class_info(const std::string &p_class);
	static std::optional<MethodRecord> method_info(const std::string &p_class, const std::string &p_method);

	// A new instance made by the class's create callback, as the engine makes one for a script;
	// nil when the class is unknown, abstract or virtual. The Variant holds a RefCounted instance
	// by a reference (it dies with the last one); any other instance is the caller's to memdelete.
	static godot::Variant create(const std::string &p_class, bool p_notify_postinitialize = true);

	// A script's call on the object: its script stub, then its classes' bound methods, through
	// godot-cpp's debug call path (see godot_cpp/core/method_bind.hpp). try_call answers what the
	// method answered and the call error: a wrong count never runs the method, a failed argument
	// check runs it on the engine's conversions and reports the error after. call answers the value
	// only for a call without error, nil otherwise, as a script sees no value from a failed call.
	template <typename... Args>
	static CallResult try_call(const godot::Variant &p_object, const godot::StringName &p_method, const Args &...p_args) {
		const godot::Variant args[sizeof...(Args) + 1] = { godot::Variant(p_args)..., godot::Variant() };
		const godot::Variant *argptrs[sizeof...(Args) + 1];
		for (size_t i = 0; i < sizeof...(Args); i++) {
			argptrs[i] = &args[i];
		}
		return call_with(p_object, p_method, argptrs, int(sizeof...(Args)));
	}
	template <typename... Args>
	static godot::Variant call(const godot::Variant &p_object, const godot::StringName &p_method, const Args &...p_args) {
		CallResult result = try_call(p_object, p_method, p_args...);
		return result.ok() ? result.value : godot::Variant();
	}
	static CallResult call_with(const godot::Variant &p_object, const godot::StringName &p_method, const godot::Variant **p_args, int p_argcount);

private:
	GDExtensionClassLibraryPtr library_token = nullptr;
	GDExtensionInitialization init_record{};
	bool entry_result = false;
	int level_up[GDEXTENSION_MAX_INITIALIZATION_LEVEL] = {};
};

// Objects alive in the object database now.
std::size_t live_object_count();

// Whether the engine delivered the notification (below 64) to the object.
bool received_notification(const godot::Object *p_object, int32_t p_what);
bool received_notification(const godot::Variant &p_object, int32_t p_what);

} // namespace test_host
