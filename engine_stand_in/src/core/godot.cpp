/*
 * Starts and stops extension libraries against the engine's interface. An InitObject gathers
 * callbacks and a minimum level in init data kept per library, and init checks the engine's
 * version and functions before handing over the level functions with that data as userdata. The
 * engine's call for a level then runs the library's callback inside a registration scope. A count
 * per level lets the class database start on the first initialization and stop when the last one
 * is undone. release_library unregisters the library's classes and drops its state.
 */
#include "godot_cpp/godot.hpp"

#include "godot_cpp/core/class_db.hpp"
#include "godot_cpp/core/error_macros.hpp"
#include "object_internals.hpp"
#include "stand_in/class_database.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace godot {

namespace {

// godot-cpp's per-library state: whether the interface was loaded, the print_error function it
// reports through, its init data and how many times each level was initialized.
struct LibraryState {
	bool api_initialized = false;
	GDExtensionInterfacePrintError print_error = nullptr;
	// The engine holds a raw pointer to this as userdata, so it must live until the last level
	// callback. release_library frees it.
	std::unique_ptr<GDExtensionBinding::InitData> init_data;
	int level_initialized[MODULE_INITIALIZATION_LEVEL_MAX] = {};
};

struct Libraries {
	std::mutex mutex;
	std::unordered_map<GDExtensionClassLibraryPtr, std::unique_ptr<LibraryState>> states;
};

// Allocated once and never freed, so the map stays usable during static destruction.
Libraries &libraries() {
	static Libraries *all = new Libraries;
	return *all;
}

// Creates the state on first use. The reference outlives the lock because the map holds pointers,
// and a rehash does not move what they point to; it ends when release_library erases the entry.
// The lock covers the map, not the fields of a state.
LibraryState &library_state(GDExtensionClassLibraryPtr p_library) {
	Libraries &all = libraries();
	std::lock_guard lock(all.mutex);
	std::unique_ptr<LibraryState> &state = all.states[p_library];
	if (!state) {
		state = std::make_unique<LibraryState>();
	}
	return *state;
}

// The start of the interface of Godot 4.0, which passed a struct in place of the lookup function.
struct LegacyGDExtensionInterface {
	uint32_t version_major;
	uint32_t version_minor;
	uint32_t version_patch;
	const char *version_string;
	// Placeholders that keep print_error at its offset, since the struct is read through a cast
	// pointer.
	GDExtensionInterfaceFunctionPtr unused1;
	GDExtensionInterfaceFunctionPtr unused2;
	GDExtensionInterfaceFunctionPtr unused3;
	GDExtensionInterfacePrintError print_error;
};

// p_state.print_error must already be set, as it is called without a check.
void print_early(const LibraryState &p_state, const char *p_message) {
	p_state.print_error(p_message, FUNCTION_STR, __FILE__, __LINE__, false);
}

// The interface functions this godot-cpp needs beyond print_error and the version.
constexpr const char *required_interface_functions[] = {
	"mem_alloc",
	"mem_realloc",
	"mem_free",
	"print_error_with_message",
	"print_warning",
	"print_warning_with_message",
	"variant_can_convert_strict",
	"object_destroy",
	"object_get_instance_id",
	"classdb_construct_object3",
	"classdb_register_extension_class5",
	"classdb_register_extension_class_method",
	"classdb_unregister_extension_class",
};

// The first part that differs decides. Built for 4.3.2, an engine at 4.4.0 passes although its
// patch is lower, and one at 4.3.1 fails.
bool is_compatible(const GDExtensionGodotVersion2 &p_version) {
	if (p_version.major != GODOT_VERSION_MAJOR) {
		return p_version.major > GODOT_VERSION_MAJOR;
	}
	if (p_version.minor != GODOT_VERSION_MINOR) {
		return p_version.minor > GODOT_VERSION_MINOR;
	}
#if GODOT_VERSION_PATCH > 0
	return p_version.patch >= GODOT_VERSION_PATCH;
#else
	return true;
#endif
}

void fill_initialization(GDExtensionBinding::InitData *p_init_data, GDExtensionInitialization *r_initialization) {
	r_initialization->initialize = GDExtensionBinding::initialize_level;
	r_initialization->deinitialize = GDExtensionBinding::deinitialize_level;
	r_initialization->userdata = p_init_data;
	r_initialization->minimum_initialization_level = p_init_data->minimum_initialization_level;
}

} // namespace

// Runs the full checks until one attempt succeeds for p_library; after that it only fills
// r_initialization again. Every failure returns false with r_initialization untouched and
// api_initialized still false, so the next attempt starts the checks over.
GDExtensionBool GDExtensionBinding::init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, InitData *p_init_data, GDExtensionInitialization *r_initialization) {
	if (p_init_data == nullptr || p_init_data->init_callback == nullptr) {
		ERR_FAIL_V_MSG(false, "Initialization callback must be defined.");
	}
	LibraryState &state = library_state(p_library);
	if (state.api_initialized) {
		fill_initialization(p_init_data, r_initialization);
		return true;
	}

	// Godot 4.0 passed its interface struct here: read just enough of it to say so.
	const uint32_t *raw_interface = reinterpret_cast<const uint32_t *>(reinterpret_cast<const void *>(p_get_proc_address));
	// The address is either a function or the old struct, which begins with the version numbers 4
	// and 0. The alignment test must come first: a misaligned address cannot be the struct, and
	// its words are then not read.
	if (reinterpret_cast<uintptr_t>(p_get_proc_address) % alignof(LegacyGDExtensionInterface) == 0 && raw_interface[0] == 4 && raw_interface[1] == 0) {
		const LegacyGDExtensionInterface *legacy = reinterpret_cast<const LegacyGDExtensionInterface *>(raw_interface);
		state.print_error = legacy->print_error;
		print_early(state, "Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0.");
		return false;
	}

	state.print_error = reinterpret_cast<GDExtensionInterfacePrintError>(p_get_proc_address("print_error"));
	if (state.print_error == nullptr) {
		// Without print_error there is no engine function to report through, so this goes to
		// stdout.
		std::printf("ERROR: Unable to load GDExtension interface function print_error().\n");
		return false;
	}

	auto get_godot_version2 = reinterpret_cast<GDExtensionInterfaceGetGodotVersion2>(p_get_proc_address("get_godot_version2"));
	if (get_godot_version2 == nullptr) {
		print_early(state, "Unable to load GDExtension interface function get_godot_version2()");
		return false;
	}
	GDExtensionGodotVersion2 version = {};
	get_godot_version2(&version);
	if (!is_compatible(version)) {
		char message[128];
		std::snprintf(message, sizeof(message), "Cannot load a GDExtension built for Godot %d.%d.%d using an older version of Godot (%d.%d.%d).",
				GODOT_VERSION_MAJOR, GODOT_VERSION_MINOR, GODOT_VERSION_PATCH, int(version.major), int(version.minor), int(version.patch));
		print_early(state, message);
		return false;
	}

	for (const char *name : required_interface_functions) {
		// Only presence is tested here and the pointer is not kept. The first missing name ends
		// the attempt.
		if (p_get_proc_address(name) == nullptr) {
			char message[128];
			std::snprintf(message, sizeof(message), "Unable to load GDExtension interface function %s()", name);
			print_early(state, message);
			return false;
		}
	}

	fill_initialization(p_init_data, r_initialization);
	state.api_initialized = true;
	return true;
}

void GDExtensionBinding::initialize_level(void *p_userdata, GDExtensionInitializationLevel p_level) {
	// Keeps p_level a valid index into level_initialized.
	ERR_FAIL_COND(static_cast<ModuleInitializationLevel>(p_level) >= MODULE_INITIALIZATION_LEVEL_MAX);
	InitData *init_data = static_cast<InitData *>(p_userdata);
	ERR_FAIL_NULL(init_data);
	// Has to be open before the callback runs, because the classes it registers are assigned to
	// the library and level of this scope.
	internal::RegistrationScope scope(init_data->library, p_level);

	if (init_data->init_callback != nullptr) {
		init_data->init_callback(static_cast<ModuleInitializationLevel>(p_level));
	}
	LibraryState &state = library_state(init_data->library);
	// Only the step from 0 to 1 starts the class database for this level. A second initialization
	// just raises the count to 2, and two deinitializations are then needed to reach 0.
	if (state.level_initialized[p_level] == 0) {
		ClassDB::initialize(p_level);
	}
	state.level_initialized[p_level]++;
}

// Runs the terminator before ClassDB::deinitialize, which is reached only by the call that brings
// the level's count back to 0.
void GDExtensionBinding::deinitialize_level(void *p_userdata, GDExtensionInitializationLevel p_level) {
	ERR_FAIL_COND(static_cast<ModuleInitializationLevel>(p_level) >= MODULE_INITIALIZATION_LEVEL_MAX);
	InitData *init_data = static_cast<InitData *>(p_userdata);
	ERR_FAIL_NULL(init_data);
	internal::RegistrationScope scope(init_data->library, p_level);

	if (init_data->terminate_callback != nullptr) {
		init_data->terminate_callback(static_cast<ModuleInitializationLevel>(p_level));
	}
	LibraryState &state = library_state(init_data->library);
	state.level_initialized[p_level]--;
	if (state.level_initialized[p_level] == 0) {
		ClassDB::deinitialize(p_level);
	}
}

GDExtensionBinding::InitObject::InitObject(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) :
		get_proc_address(p_get_proc_address), library(p_library), initialization(r_initialization) {
	LibraryState &state = library_state(p_library);
	// An existing InitData is reset in place instead of replaced, so a pointer the engine already
	// holds stays good, but callbacks set through an earlier InitObject are lost.
	if (!state.init_data) {
		state.init_data = std::make_unique<InitData>();
	}
	*state.init_data = InitData();
	state.init_data->library = p_library;
	init_data = state.init_data.get();
}

// Must be called before init(), which fails without an initialization callback. It can be const
// because it writes through init_data.
void GDExtensionBinding::InitObject::register_initializer(Callback p_init) const {
	init_data->init_callback = p_init;
}

void GDExtensionBinding::InitObject::register_terminator(Callback p_terminate) const {
	init_data->terminate_callback = p_terminate;
}

void GDExtensionBinding::InitObject::set_minimum_library_initialization_level(ModuleInitializationLevel p_level) const {
	init_data->minimum_initialization_level = static_cast<GDExtensionInitializationLevel>(p_level);
}

GDExtensionBool GDExtensionBinding::InitObject::init() const {
	return GDExtensionBinding::init(get_proc_address, library, init_data, initialization);
}

// Erasing the state also frees its init data, so the engine must not call a level function with
// that userdata afterwards.
void stand_in::release_library(GDExtensionClassLibraryPtr p_library) {
	internal::unregister_all_classes_of(p_library);
	Libraries &all = libraries();
	std::lock_guard lock(all.mutex);
	all.states.erase(p_library);
}

} // namespace godot
