// The count of engine calls: what godot-cpp forwards to the engine counts, what it does inline is
// free, and the engine's own work inside a call is not counted again.

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/node_path.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/packed_string_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/vector3.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <stand_in/engine_calls.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

namespace godot {

namespace stand_in {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EngineCalls. Without it a failed comparison would not show the counts by name. They are printed
// in the order used by the brace lists of expected counts: lifetime, variant, builtin method,
// class method, cast.
void PrintTo(const EngineCalls &p_calls, std::ostream *r_out) {
	*r_out << "{ lifetime " << p_calls.lifetime << ", variant " << p_calls.variant << ", builtin method " << p_calls.builtin_method
		   << ", class method " << p_calls.class_method << ", cast " << p_calls.cast << " }";
}
} // namespace stand_in

namespace {

using stand_in::EngineCallMeter;
using stand_in::EngineCalls;

// Measures one operation by starting a meter, running the operation and reading what was added
// since. The callers' lambdas capture by reference or not at all, so wrapping an operation copies
// no engine value. Temporaries created inside the lambda are also freed inside it, so their
// destruction is part of the result.
EngineCalls calls_of(const std::function<void()> &p_operation) {
	const EngineCallMeter meter;
	p_operation();
	return meter.elapsed();
}

// Each row mirrors what godot-cpp 4.7 does for the operation; `mirrors` names the godot-cpp code.
TEST(StandInEngineCalls, CountsWhatGodotCppForwards) {
	// The operands are made here, outside the measured lambdas, so that a row counts only its own
	// operation and not the cost of preparing its input.
	const String text("abc");
	Array array;
	array.push_back(1);
	array.push_back(2);
	array.push_back(3);
	// Indexing or walking through this reference uses the reading forms of the Array operators,
	// while array itself selects the writing ones.
	const Array &const_array = array;
	Dictionary dictionary;
	// Uses the same key text as the lookup row, so that row measures a lookup that succeeds.
	dictionary[String("k")] = 1;
	const PackedFloat32Array floats{ 1.0f, 2.0f };
	const NodePath path("a/b");
	// The two values differ in kind on purpose: a String has to be destroyed before its Variant is
	// overwritten, a plain integer does not. Assigning over a String Variant therefore costs 5
	// lifetime calls, against 4 for an integer one.
	const Variant text_value(text);
	const Variant int_value(int64_t(3));
	// A Node is not reference counted, so node_value does not keep it alive. It must stay
	// allocated until the rows that resolve node_value to an object have run, and it is freed by
	// hand at the end.
	Node3D *node = memnew(Node3D);
	const Variant node_value(node);

	// One measured operation with its exact cost. The two texts serve only the failure message;
	// run is what gets measured.
	struct Case {
		const char *operation;
		const char *mirrors;
		std::function<void()> run;
		// Each count includes the end of every local in the lambda. For a moved String that is one
		// constructor for the source, nothing for the move, since it swaps bytes inline, and two
		// destructors, which makes 3 lifetime calls.
		EngineCalls expected; // lifetime, variant, builtin method, class method, cast
	};
	// The largest lifetime count adds up like this. The Dictionary row makes d (1), makes Variants
	// for the key 1 and the value 2 (3) and frees both (5). The copy-assignment destroys the old
	// map and constructs the new one (7), and the end of d is the eighth. The one builtin method
	// is the indexing. In the row for equality of one type, the 4 variant calls are two type
	// queries, the evaluation and the conversion to bool, and the 2 lifetime calls are the nil
	// result made and freed.
	const Case cases[] = {
		// Lifetimes of the builtin classes.
		{ "a String made and freed", "String(const char *): string_new_with_latin1_chars; ~String: destructor",
				[] { String s("x"); }, { 2, 0, 0, 0, 0 } },
		{ "a String copied and freed", "String(const String &): constructor_1; destructor", [&] { String s = text; }, { 2, 0, 0, 0, 0 } },
		{ "a String moved", "String(String &&): std::swap of the opaque bytes", [&] { String a = text; String b = std::move(a); },
				{ 3, 0, 0, 0, 0 } },
		{ "a String copy-assigned", "operator=(const String &): destructor, then constructor_1", [&] { String s; s = text; },
				{ 4, 0, 0, 0, 0 } },
		{ "a String assigned to itself", "operator=: returns at once for this == &p_other",
				[] { String s; const String &same = s; s = same; }, { 2, 0, 0, 0, 0 } },
		{ "an Array moved", "Array(Array &&): std::swap", [] { Array a; Array b = std::move(a); }, { 3, 0, 0, 0, 0 } },
		{ "an Array copy-assigned", "operator=(const Array &): destructor, then constructor_1", [&] { Array a; a = array; },
				{ 4, 0, 0, 0, 0 } },
		{ "a Dictionary copy-assigned, its old map freed", "operator=(const Dictionary &): destructor, then constructor_1",
				[&] { Dictionary d; d[1] = 2; d = dictionary; }, { 8, 0, 1, 0, 0 } },
		{ "a Dictionary moved", "Dictionary(Dictionary &&): constructor_1, a copy (needs_copy_instead_of_move)",
				[] { Dictionary a; Dictionary b = std::move(a); }, { 4, 0, 0, 0, 0 } },
		{ "a packed array copied and freed", "constructor_1; destructor", [&] { PackedFloat32Array copy = floats; }, { 2, 0, 0, 0, 0 } },
		// Lifetimes of Variants: every type goes through the engine.
		{ "a nil Variant made and freed", "Variant(): variant_new_nil; ~Variant: variant_destroy", [] { Variant v; },
				{ 2, 0, 0, 0, 0 } },
		{ "plain Variants made and freed", "Variant(int64_t), Variant(const Vector3 &): from_type_constructor; variant_destroy",
				[] { Variant v(int64_t(3)); Variant w(Vector3(1, 2, 3)); }, { 4, 0, 0, 0, 0 } },
		{ "a String Variant made and freed", "from_type_constructor[STRING]; variant_destroy", [&] { Variant v(text); },
				{ 2, 0, 0, 0, 0 } },
		{ "a Variant made of a C string", "Variant(const char *): Variant(String(v)), the String made and freed around it",
				[] { Variant v("x"); }, { 4, 0, 0, 0, 0 } },
		{ "a Variant copied and freed", "Variant(const Variant &): variant_new_copy; variant_destroy", [&] { Variant v = int_value; },
				{ 2, 0, 0, 0, 0 } },
		{ "a Variant moved", "Variant(Variant &&): std::swap", [] { Variant a(int64_t(1)); Variant b = std::move(a); },
				{ 3, 0, 0, 0, 0 } },
		{ "a plain Variant copy-assigned", "operator=: clear() (get_type, variant_new_nil), variant_new_copy",
				[&] { Variant v(int64_t(1)); v = int_value; }, { 4, 1, 0, 0, 0 } },
		{ "a String Variant copy-assigned", "clear() also calls variant_destroy for a type that needs_deinit",
				[&] { Variant v(text); v = int_value; }, { 5, 1, 0, 0, 0 } },
		{ "a Variant move-assigned", "operator=(Variant &&): std::swap",
				[] { Variant v(int64_t(1)); v = Variant(int64_t(2)); }, { 4, 0, 0, 0, 0 } },
		// Builtin methods and element access.
		{ "a String method", "_call_builtin_method_ptr_ret<int64_t>", [&] { (void)text.length(); }, { 0, 0, 1, 0, 0 } },
		{ "a String method answering a String", "_call_builtin_method_ptr_ret<String>: `T ret;` is constructor_0",
				[&] { (void)text.to_upper(); }, { 2, 0, 1, 0, 0 } },
		{ "String element access", "ptr(), operator[]: string_operator_index_const each",
				[&] { (void)text.ptr(); (void)text[1]; }, { 0, 0, 2, 0, 0 } },
		{ "a whole number as text", "num_real: num_int64(...) + \".0\", the sum made of a String of \".0\"",
				[] { (void)String::num_real(2.0); }, { 6, 0, 2, 0, 0 } },
		{ "a fraction as text", "num_real: num(p_num, decimals)", [] { (void)String::num_real(2.5); }, { 2, 0, 1, 0, 0 } },
		{ "a String encoded as UTF-8", "utf8(): string_to_utf8_chars for the length, then for the text",
				[&] { (void)text.utf8(); }, { 0, 0, 2, 0, 0 } },
		{ "a String plus a C string", "operator+(const char *): *this + String(p_str)", [&] { (void)(text + "d"); },
				{ 4, 0, 1, 0, 0 } },
		{ "a String compared with a C string", "operator==(const char *): *this == String(p_str)",
				[&] { (void)(text == "abc"); }, { 2, 0, 1, 0, 0 } },
		{ "an Array method", "_call_builtin_method_ptr_ret<int64_t>", [&] { (void)array.size(); }, { 0, 0, 1, 0, 0 } },
		{ "an Array element read", "Array::operator[]: array_operator_index_const", [&] { (void)const_array[1]; },
				{ 0, 0, 1, 0, 0 } },
		{ "an Array element written", "Array::operator[]: array_operator_index, then a Variant copy-assign",
				[&] { array[1] = int_value; }, { 2, 1, 1, 0, 0 } },
		{ "an Array walked", "begin(): ptr(); end(): ptr() + size(); the elements through the pointer",
				[&] { for (const Variant &element : const_array) { (void)element; } }, { 0, 0, 3, 0, 0 } },
		{ "an Array element got", "_call_builtin_method_ptr_ret<Variant>: variant_new_nil first",
				[&] { (void)array.get(0); }, { 2, 0, 1, 0, 0 } },
		// The key is made as a String, then as a Variant of it, both freed after the lookup.
		{ "a Dictionary lookup", "has(const Variant &): the key's Variant made by the caller", [&] { (void)dictionary.has(String("k")); },
				{ 4, 0, 1, 0, 0 } },
		{ "a Dictionary's keys", "_call_builtin_method_ptr_ret<Array>", [&] { (void)dictionary.keys(); }, { 2, 0, 1, 0, 0 } },
		{ "a NodePath's name", "_call_builtin_method_ptr_ret<StringName>", [&] { (void)path.get_name(1); }, { 2, 0, 1, 0, 0 } },
		{ "packed array element access", "ptr(), operator[]: packed_float32_array_operator_index_const each",
				[&] { (void)floats.ptr(); (void)floats[1]; }, { 0, 0, 2, 0, 0 } },
		{ "a packed array walked", "begin(): ptr(); end(): ptr() + size()",
				[&] { for (const float element : floats) { (void)element; } }, { 0, 0, 3, 0, 0 } },
		{ "a packed array method", "_call_builtin_method_ptr_ret<int64_t>", [&] { (void)floats.size(); }, { 0, 0, 1, 0, 0 } },
		// Variant conversions and operators.
		{ "a Variant type test", "get_type(): variant_get_type", [&] { (void)text_value.get_type(); }, { 0, 1, 0, 0, 0 } },
		{ "a Variant conversion", "operator int64_t: to_type_constructor[INT]", [&] { (void)int64_t(int_value); },
				{ 0, 1, 0, 0, 0 } },
		{ "a Variant converted to String", "operator String: String(this), the from-Variant constructor",
				[&] { String s = text_value; }, { 1, 1, 0, 0, 0 } },
		{ "a Variant's text", "stringify(): `String result;` then variant_stringify", [&] { (void)int_value.stringify(); },
				{ 2, 1, 0, 0, 0 } },
		{ "a Variant's truth", "booleanize(): variant_booleanize", [&] { (void)int_value.booleanize(); }, { 0, 1, 0, 0, 0 } },
		{ "Variant equality of one type", "operator==: get_type twice, evaluate into a nil Variant, operator bool",
				[&] { (void)(text_value == text_value); }, { 2, 4, 0, 0, 0 } },
		{ "Variant equality of two types", "operator==: get_type twice, then false", [&] { (void)(text_value == int_value); },
				{ 0, 2, 0, 0, 0 } },
		{ "a Variant's object", "operator Object *: to_type_constructor[OBJECT], get_object_instance_binding",
				[&] { (void)node_value.operator Object *(); }, { 0, 1, 0, 1, 0 } },
		{ "a Variant's live object", "get_validated_object: operator ObjectID, then ObjectDB::get_instance",
				[&] { (void)node_value.get_validated_object(); }, { 0, 3, 0, 2, 0 } },
		{ "an int Variant's object", "operator ObjectID of an INT, then object_get_instance_from_id",
				[&] { (void)int_value.get_validated_object(); }, { 0, 2, 0, 1, 0 } },
	};
	for (const Case &c : cases) {
		// The rows share one expectation, so this trace is what tells which operation failed and
		// which godot-cpp code its count was taken from.
		SCOPED_TRACE(std::string(c.operation) + " (" + c.mirrors + ")");
		// All five counts are compared, so a call that moves from one category to another fails
		// even when the total stays the same.
		EXPECT_EQ(calls_of(c.run), c.expected);
	}
	memdelete(node);
}

TEST(StandInEngineCalls, CountsObjectsMethodsAndCasts) {
	Node3D *node = memnew(Node3D);
	// Only the class method count is checked here, so calls in other categories would go
	// unnoticed. The checks that compare a whole EngineCalls are stricter.
	EXPECT_EQ(calls_of([&] { node->set_visible(false); }).class_method, 1u);
	EXPECT_EQ(calls_of([&] { (void)node->get_instance_id(); }).class_method, 1u);
	// _call_native_mb_ret<String>: the encoded return slot made, copied out and destroyed, then
	// the answer destroyed; _call_native_mb_ret_obj: the call, then the binding of a non-null answer.
	EXPECT_EQ(calls_of([&] { (void)node->get_class(); }), (EngineCalls{ 4, 0, 0, 1, 0 }));
	// The node has no parent yet, so the answer is null and no binding is fetched. The same call
	// on child below returns an object and costs one more.
	EXPECT_EQ(calls_of([&] { (void)node->get_parent(); }), (EngineCalls{ 0, 0, 0, 1, 0 }));
	Node3D *child = memnew(Node3D);
	// From here on node owns child, so freeing node also frees child, and neither pointer may be
	// used after that.
	node->add_child(child);
	EXPECT_EQ(calls_of([&] { (void)child->get_parent(); }), (EngineCalls{ 0, 0, 0, 2, 0 }));
	// Read in advance, because asking for the id is a class method call itself and would add to
	// the count measured next.
	const uint64_t child_id = child->get_instance_id();
	// Two calls for a live object: finding the instance by its id, then fetching its binding.
	EXPECT_EQ(calls_of([&] { (void)ObjectDB::get_instance(child_id); }), (EngineCalls{ 0, 0, 0, 2, 0 }));
	// cast_to asks is_class(T::get_class_static()) with a String made of the name, and casts or not.
	EXPECT_EQ(calls_of([&] { (void)Object::cast_to<Node>(node); }), (EngineCalls{ 2, 0, 0, 0, 1 }));
	// A Node3D is not a RefCounted, so this cast fails, yet it costs as much as the successful one
	// above: the name is made and freed and the question is asked either way.
	EXPECT_EQ(calls_of([&] { (void)Object::cast_to<RefCounted>(node); }), (EngineCalls{ 2, 0, 0, 0, 1 }));
	// A null object is answered without asking the engine anything. The static_cast gives the bare
	// nullptr a definite pointer type for the call.
	EXPECT_EQ(calls_of([&] { (void)Object::cast_to<Node>(static_cast<Object *>(nullptr)); }).total(), 0u);
	// Freeing a node is one call, however much the engine does to free it.
	EXPECT_EQ(calls_of([&] { memdelete(node); }).total(), 1u);
	// Ref(const Variant &): `Object *object = p_variant;` (conversion, binding), cast_to, reference;
	// the Ref's end unreferences.
	const Variant counted_value(Ref<RefCounted>(memnew(RefCounted)));
	// The three class method calls are the binding, the reference and the unreference.
	// counted_value holds a reference of its own, so the end of r does not destroy the object. In
	// the check below the Ref is the only owner, and the destruction adds a fourth call.
	EXPECT_EQ(calls_of([&] { Ref<RefCounted> r = counted_value; }), (EngineCalls{ 2, 1, 0, 3, 1 }));
	// Making a RefCounted and dropping its Ref: construct, first reference, unreference, destroy.
	EXPECT_EQ(calls_of([] { Ref<RefCounted> r = memnew(RefCounted); }).class_method, 4u);
}

// Shows that the counter belongs to the calling thread and that a reset clears it. Each total is
// read only after the work it is meant to cover, or to leave out, has finished.
TEST(StandInEngineCalls, CountsPerThreadAndResets) {
	// Earlier tests may have run on this same thread and left their calls in the counter, so it
	// has to start from zero.
	stand_in::reset_engine_calls();
	EXPECT_EQ(stand_in::engine_calls().total(), 0u);
	std::thread other([] { String s("made elsewhere"); });
	// Joining first means the other thread's String has been made and freed by the time the total
	// is read, so a zero shows separate counting and not just a thread that has not run yet.
	other.join();
	EXPECT_EQ(stand_in::engine_calls().total(), 0u);
	{
		// The inner block ends the String before the count is read, so its constructor and its
		// destructor are both included, which gives 2.
		String s("here");
	}
	EXPECT_EQ(stand_in::engine_calls().lifetime, 2u);
	stand_in::reset_engine_calls();
	EXPECT_EQ(stand_in::engine_calls().total(), 0u);
}

} // namespace
} // namespace godot
