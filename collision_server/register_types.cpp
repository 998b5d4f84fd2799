#include "register_types.hpp"

#include "console/server_console.hpp"
#include "kernel/collision_kernel.hpp"
#include "kernel/hit_result.hpp"
#include "password/password_verifier.hpp"

// The checkpoint lease and the account journal speak the Windows file API.
#ifdef _WIN32
#include "accounts/checkpoint_lease.hpp"
#include "accounts/account_journal.hpp"
#endif

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void initialize_module(ModuleInitializationLevel p_level) {
	if (p_level != MODULE_INITIALIZATION_LEVEL_SCENE) {
		return;
	}
	ostrel::kernel::load_hit_keys();
	// The order is part of the library's contract with the engine.
	GDREGISTER_CLASS(OstrelCollisionKernel);
#ifdef _WIN32
	GDREGISTER_CLASS(OstrelCheckpointLease);
	GDREGISTER_CLASS(OstrelAccountJournal);
#endif
	GDREGISTER_CLASS(OstrelServerConsole);
	GDREGISTER_CLASS(OstrelPasswordVerifier);
}

void terminate_module(ModuleInitializationLevel p_level) {
	if (p_level == MODULE_INITIALIZATION_LEVEL_SCENE) {
		ostrel::kernel::release_hit_keys();
	}
}
