/*
 * Keeps a per-thread tally of engine calls, split by kind. A call is tallied only at depth zero:
 * EngineCall tallies first and then raises the depth for its lifetime, so calls nested inside it
 * go uncounted. ExtensionSide sets the depth aside and puts it back at its end, so calls are
 * tallied again while it lives. These scopes must end in the reverse order of their start.
 */
#include <stand_in/engine_calls.hpp>

namespace godot::stand_in {

namespace {

struct ThreadCalls {
	EngineCalls counts;
	uint32_t engine_depth = 0; // > 0 while the engine's side runs
};

ThreadCalls &thread_calls() {
	thread_local ThreadCalls calls;
	return calls;
}

void add(EngineCalls &r_counts, EngineCallKind p_kind, uint64_t p_calls) {
	switch (p_kind) {
		case EngineCallKind::LIFETIME:
			r_counts.lifetime += p_calls;
			break;
		case EngineCallKind::VARIANT:
			r_counts.variant += p_calls;
			break;
		case EngineCallKind::BUILTIN_METHOD:
			r_counts.builtin_method += p_calls;
			break;
		case EngineCallKind::CLASS_METHOD:
			r_counts.class_method += p_calls;
			break;
		case EngineCallKind::CAST:
			r_counts.cast += p_calls;
			break;
	}
}

} // namespace

EngineCalls engine_calls() {
	return thread_calls().counts;
}

// Clears only the calling thread's counts and leaves its depth alone, so open scopes still unwind
// correctly.
void reset_engine_calls() {
	thread_calls().counts = EngineCalls();
}

namespace crossing {

EngineCall::EngineCall(EngineCallKind p_kind, uint64_t p_calls) noexcept {
	ThreadCalls &calls = thread_calls();
	if (calls.engine_depth == 0) {
		add(calls.counts, p_kind, p_calls);
	}
	calls.engine_depth++;
}

EngineCall::~EngineCall() {
	thread_calls().engine_depth--;
}

ExtensionSide::ExtensionSide() noexcept {
	ThreadCalls &calls = thread_calls();
	saved_depth = calls.engine_depth;
	calls.engine_depth = 0;
}

ExtensionSide::~ExtensionSide() {
	thread_calls().engine_depth = saved_depth;
}

void count_engine_call(EngineCallKind p_kind, uint64_t p_calls) noexcept {
	ThreadCalls &calls = thread_calls();
	if (calls.engine_depth == 0) {
		add(calls.counts, p_kind, p_calls);
	}
}

} // namespace crossing

} // namespace godot::stand_in
