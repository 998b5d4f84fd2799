#pragma once

// The count of engine calls: each call that godot-cpp makes through the extension interface when
// it runs against the real engine, counted where the stand-in plays that call. Tests and
// benchmarks read it to report and bound the engine calls an operation costs:
//
//     const stand_in::EngineCallMeter meter;
//     walk->advance(bound, 0.25, false);
//     EXPECT_EQ(meter.elapsed().total(), 0u);
//
// What counts, as godot-cpp 4.7 forwards it (what godot-cpp does inline costs nothing):
// - LIFETIME: constructing, copying and destroying a String, StringName, NodePath, Array,
//   Dictionary, packed array, Callable or a Variant of a type the engine must deinitialize
//   (String, StringName, NodePath, Object, Callable, Signal, Dictionary, Array, the packed arrays,
//   Transform2D, AABB, Basis, Transform3D, Projection). Moves are free; copy assignment is two
//   calls (destroy, then copy).
// - VARIANT: Variant conversions to any type (operator T, get_validated_object) and operators
//   (==, !=, <, booleanize, stringify, hash, hash_compare). get_type is free.
// - BUILTIN_METHOD: every method and operator of String, StringName, Array, Dictionary and the
//   packed arrays, except direct element access (ptr, ptrw and operator[] of String, Array and
//   the packed arrays, and the iterators' begin).
// - CLASS_METHOD: every method of an engine class (Object, RefCounted's reference counting, nodes,
//   resources...), making and freeing an engine object, ObjectDB lookups, utility functions and
//   the error printer.
// - CAST: Object::cast_to of a non-null object.
//
// A call counts once however much the engine does inside it: what the stand-in does on the
// engine's side (including the engine's own strings and containers) is not counted, and a call
// the engine makes back into the extension (a bound method, a notification) counts again from
// the start. Counts are per thread: an operation's count is not disturbed by other threads.
//
// Library code never includes this header for itself.

#include <cstdint>

namespace godot::stand_in {

enum class EngineCallKind : uint8_t {
	LIFETIME,
	VARIANT,
	BUILTIN_METHOD,
	CLASS_METHOD,
	CAST,
};

struct EngineCalls {
	uint64_t lifetime = 0;
	uint64_t variant = 0;
	uint64_t builtin_method = 0;
	uint64_t class_method = 0;
	uint64_t cast = 0;

	uint64_t total() const { return lifetime + variant + builtin_method + class_method + cast; }
	EngineCalls operator-(const EngineCalls &p_earlier) const {
		return { lifetime - p_earlier.lifetime, variant - p_earlier.variant, builtin_method - p_earlier.builtin_method,
			class_method - p_earlier.class_method, cast - p_earlier.cast };
	}
	bool operator==(const EngineCalls &) const = default;
};

// The calls this thread made since it started or since its last reset.
EngineCalls engine_calls();
void reset_engine_calls();

// The calls this thread makes from its construction on.
class EngineCallMeter {
	EngineCalls start = engine_calls();

public:
	EngineCalls elapsed() const { return engine_calls() - start; }
	void restart() { start = engine_calls(); }
};

namespace crossing {

// Marks one call of godot-cpp into the engine for its lifetime: counted when the thread is on the
// extension's side, and everything the stand-in does meanwhile is on the engine's side.
class EngineCall {
public:
	explicit EngineCall(EngineCallKind p_kind, uint64_t p_calls = 1) noexcept;
	~EngineCall();
	EngineCall(const EngineCall &) = delete;
	EngineCall &operator=(const EngineCall &) = delete;
};

// The engine's own work that no extension call started (the test host playing the engine).
class EngineSide {
	EngineCall call{ EngineCallKind::LIFETIME, 0 };
};

// The engine calling into the extension (a bound method, a notification, a create callback):
// the extension's calls count again until it returns.
class ExtensionSide {
	uint32_t saved_depth;

public:
	ExtensionSide() noexcept;
	~ExtensionSide();
	ExtensionSide(const ExtensionSide &) = delete;
	ExtensionSide &operator=(const ExtensionSide &) = delete;
};

// One call that leaves the engine at once (nothing to mark).
void count_engine_call(EngineCallKind p_kind, uint64_t p_calls = 1) noexcept;

} // namespace crossing

} // namespace godot::stand_in

// Marks the function it opens as one engine call of the given kind.
#define GODOT_STAND_IN_ENGINE_CALL(m_kind) \
	const ::godot::stand_in::crossing::EngineCall _engine_call(::godot::stand_in::EngineCallKind::m_kind)

namespace godot::stand_in::crossing {

// A member of each engine value type whose construction, copy and destruction godot-cpp forwards
// to the engine: it counts them (a move is free, a copy assignment destroys and copies).
struct CountedLifetime {
	CountedLifetime() noexcept { count_engine_call(EngineCallKind::LIFETIME); }
	CountedLifetime(const CountedLifetime &) noexcept { count_engine_call(EngineCallKind::LIFETIME); }
	CountedLifetime(CountedLifetime &&) noexcept {}
	CountedLifetime &operator=(const CountedLifetime &) noexcept {
		count_engine_call(EngineCallKind::LIFETIME, 2);
		return *this;
	}
	CountedLifetime &operator=(CountedLifetime &&) noexcept { return *this; }
	~CountedLifetime() { count_engine_call(EngineCallKind::LIFETIME); }
};

} // namespace godot::stand_in::crossing
