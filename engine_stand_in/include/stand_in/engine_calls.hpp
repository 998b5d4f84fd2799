#pragma once

// The count of engine calls: each call that godot-cpp makes through the extension interface when
// it runs against the real engine, counted where the stand-in plays that call. Tests and
// benchmarks read it to report and bound the engine calls an operation costs:
//
//     const stand_in::EngineCallMeter meter;
//     walk->advance(bound, 0.25, false);
//     EXPECT_EQ(meter.elapsed().total(), 0u);
//
// What counts is what godot-cpp 4.7 forwards through the extension interface; what it does in
// its own code is free. The rules, each from the godot-cpp function it mirrors:
// - LIFETIME: every construction, copy and destruction of a String, StringName, NodePath, Array,
//   Dictionary, packed array, Callable or Variant, whatever the Variant holds: godot-cpp makes
//   every Variant through variant_new_nil / variant_new_copy / a from-type constructor and
//   destroys every one with variant_destroy, a nil or an int as much as a String (variant.cpp);
//   the builtin classes call their engine constructor and destructor (binding_generator.py).
//   Moves are free (a swap of the opaque bytes), except that Dictionary moves by copying (one
//   call). Copy assignment of a builtin class is two calls (destructor, copy constructor; none
//   for self-assignment); of a Variant it is Variant::clear (a get_type, a variant_destroy when
//   the old type needs deinitializing, a variant_new_nil) and a variant_new_copy.
// - BUILTIN_METHOD: every method and operator of String, StringName, Array, Dictionary and the
//   packed arrays, and their element access too: ptr, ptrw and operator[] are each one
//   *_operator_index call (packed_arrays.cpp, char_string.cpp), so an Array's begin is one
//   call and its end two (ptrw, size). A method that answers a new String, StringName, Array,
//   Dictionary, packed array or Variant also constructs its return slot first
//   (_call_builtin_method_ptr_ret's `T ret;`): one LIFETIME more, and one when the answer dies.
// - VARIANT: get_type (variant_get_type), every conversion (a to-type constructor, or the builtin
//   class's from-Variant constructor, one call that starts the result's lifetime), booleanize,
//   hash, hash_compare, stringify (which also constructs its String: one LIFETIME). ==, != and <
//   ask both types (two calls); for two values of one type they add a nil result Variant, the
//   evaluation and its conversion to bool, and destroy the result: 4 VARIANT and 2 LIFETIME.
//   operator Object* is a conversion plus the instance binding of a non-null object;
//   get_validated_object is operator ObjectID (get_type, then get_type and
//   variant_get_object_instance_id for an OBJECT, or a conversion for an INT) and an ObjectDB
//   lookup (see CLASS_METHOD).
// - CLASS_METHOD: every method of an engine class (Object, RefCounted's reference counting, nodes,
//   resources...), making and freeing an engine object, utility functions, the error printer,
//   ObjectDB::get_instance (object_get_instance_from_id), and the instance binding godot-cpp asks
//   for each engine object a conversion or lookup answers.
// - CAST: Object::cast_to of a non-null object, which godot-cpp 4.7 answers with
//   is_class(T::get_class_static()): one call, and two LIFETIME for the String made of the name.
//
// A call counts once however much the engine does inside it: what the stand-in does on the
// engine's side (including the engine's own strings and containers) is not counted, and a call
// the engine makes back into the extension (a bound method, a notification) counts again from
// the start. Counts are per thread: an operation's count is not disturbed by other threads.
//
// Library code never includes this header for itself.

#include <cstdint>
#include <optional>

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

// Marks the function it opens as one engine call that answers a new engine value: godot-cpp
// constructs the return slot (one lifetime call) before it calls.
#define GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(m_kind) \
	::godot::stand_in::crossing::count_engine_call(::godot::stand_in::EngineCallKind::LIFETIME); \
	GODOT_STAND_IN_ENGINE_CALL(m_kind)

// Marks the function it opens as an engine-class method or utility function answering an engine
// value (String, StringName, Variant, Array, Dictionary...): godot-cpp's _call_native_mb_ret and
// _call_utility_ret construct the encoded return slot, copy it out with static_cast<R>(ret) and
// destroy the slot, three lifetime calls around the call.
#define GODOT_STAND_IN_ENGINE_CALL_ANSWERING_VALUE(m_kind) \
	::godot::stand_in::crossing::count_engine_call(::godot::stand_in::EngineCallKind::LIFETIME, 3); \
	GODOT_STAND_IN_ENGINE_CALL(m_kind)

// Marks the function it opens as an engine call answering an engine object, which it returns
// through `_engine_call.answer(...)`: godot-cpp asks for the instance binding of a non-null
// answer (_call_native_mb_ret_obj, ObjectDB::get_instance), one more call.
#define GODOT_STAND_IN_ENGINE_CALL_ANSWERING_OBJECT(m_kind) \
	::godot::stand_in::crossing::EngineCallAnsweringObject _engine_call(::godot::stand_in::EngineCallKind::m_kind)

namespace godot::stand_in::crossing {

class EngineCallAnsweringObject {
	std::optional<EngineCall> call;
	bool answered_object = false;

public:
	explicit EngineCallAnsweringObject(EngineCallKind p_kind) noexcept { call.emplace(p_kind); }
	~EngineCallAnsweringObject() {
		call.reset();
		if (answered_object) {
			count_engine_call(EngineCallKind::CLASS_METHOD);
		}
	}
	EngineCallAnsweringObject(const EngineCallAnsweringObject &) = delete;
	EngineCallAnsweringObject &operator=(const EngineCallAnsweringObject &) = delete;

	template <typename T>
	T *answer(T *p_object) {
		answered_object = p_object != nullptr;
		return p_object;
	}
	// A Ref<T>.
	template <typename R>
		requires requires(const R &p_ref) { p_ref.is_valid(); }
	R answer(R p_ref) {
		answered_object = p_ref.is_valid();
		return p_ref;
	}
};

// A member of each engine value type whose construction, copy and destruction godot-cpp forwards
// to the engine: it counts them (a move is free, a copy assignment destroys and copies, a
// self-assignment does nothing).
struct CountedLifetime {
	CountedLifetime() noexcept { count_engine_call(EngineCallKind::LIFETIME); }
	CountedLifetime(const CountedLifetime &) noexcept { count_engine_call(EngineCallKind::LIFETIME); }
	CountedLifetime(CountedLifetime &&) noexcept {}
	CountedLifetime &operator=(const CountedLifetime &p_other) noexcept {
		if (this != &p_other) {
			count_engine_call(EngineCallKind::LIFETIME, 2);
		}
		return *this;
	}
	CountedLifetime &operator=(CountedLifetime &&) noexcept { return *this; }
	~CountedLifetime() { count_engine_call(EngineCallKind::LIFETIME); }
};

} // namespace godot::stand_in::crossing
