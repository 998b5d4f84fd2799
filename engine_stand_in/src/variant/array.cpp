/*
 * Implements a list of Variants that several Array handles can share. The elements, element type
 * and read-only flag live in one Data behind a shared pointer, so a change through one handle
 * shows in the others. Methods that alter the elements ask refuses_write first, and set and
 * push_back then run a copy of the value through accepts, which may convert it, before storing it.
 * References and pointers from operator[] and begin give direct access without the type check.
 * Creating, sharing and releasing the list happen under an EngineSide guard.
 */
#include "godot_cpp/variant/array.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/core/error_macros.hpp"
#include "variant_internal.hpp"

#include <string>
#include <vector>

namespace godot {

namespace {

// The guard is declared first so that it is still in place while the allocation runs.
template <typename Data>
std::shared_ptr<Data> make_empty() {
	const stand_in::crossing::EngineSide engine_side;
	return std::make_shared<Data>();
}

// Reset on each call, so a value written through an earlier bad index does not show up in the next
// one. The slot is shared within a thread, so a reference to it should not be kept.
Variant &scratch_nil() {
	thread_local Variant nil;
	nil = Variant();
	return nil;
}

} // namespace

// One instance per list, not per handle: making one handle read-only or typed does the same to the
// others that share it.
struct Array::Data {
	std::vector<Variant> elements;
	Variant::Type typed_builtin = Variant::NIL; // NIL: untyped
	StringName typed_class_name; // for OBJECT elements: the class they must be of
	bool read_only = false;
	Variant read_only_copy; // what operator[] answers on a read-only array: writes to it are lost
};

// p_returning is the text of the return value for the error message, or null for methods that
// return nothing.
bool Array::refuses_write(const char *p_returning) const {
	return variant_internal::refuses_read_only_write(_p->read_only, "Array", p_returning);
}

Array::Array() :
		_p(make_empty<Data>()) {}

// The last holder frees the list and its elements on the engine's side.
Array::~Array() {
	const stand_in::crossing::EngineSide engine_side;
	_p.reset();
}

// Replacing the pointer may drop the last hold on the old list and free it here, which is why the
// guard covers the assignment.
void Array::share_list_of(const Array &p_from) {
	const stand_in::crossing::EngineSide engine_side;
	_p = p_from._p;
}

Array &Array::operator=(const Array &p_from) {
	_lifetime = p_from._lifetime;
	share_list_of(p_from);
	return *this;
}

// Shares the list instead of taking it, so the moved-from array still has a usable list. Unlike
// the copy assignment, it leaves _lifetime as it was.
Array &Array::operator=(Array &&p_from) noexcept {
	share_list_of(p_from);
	return *this;
}

// May rewrite r_value, for example an int 2 into 2.0 for a float array, so callers must pass a
// copy and store that copy.
bool Array::accepts(Variant &r_value, const char *p_operation) const {
	return variant_internal::ContainerType{ _p->typed_builtin, _p->typed_class_name, "TypedArray" }.validate(r_value, p_operation);
}

int64_t Array::size() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return int64_t(_p->elements.size());
}

bool Array::is_empty() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->elements.empty();
}

void Array::clear() {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	_p->elements.clear();
}

// New elements of a typed array start as the zero of its type (nil for objects).
int64_t Array::resize(int64_t p_size) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write("ERR_LOCKED")) {
		return 23; // ERR_LOCKED
	}
	if (p_size < 0) {
		return 31; // ERR_INVALID_PARAMETER
	}
	const bool builtin = _p->typed_builtin != Variant::NIL && _p->typed_builtin != Variant::OBJECT;
	// The fill value goes only to elements past the old size; a smaller size drops the tail.
	// Growing an int array from 2 to 4 appends two zeros.
	_p->elements.resize(size_t(p_size), builtin ? variant_internal::zero_of(_p->typed_builtin) : Variant());
	return 0;
}

void Array::reserve(int64_t p_capacity) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// Capacity changes no element, so a read-only array is not refused here; zero and negative
	// requests do nothing.
	if (p_capacity > 0) {
		_p->elements.reserve(size_t(p_capacity));
	}
}

// One engine call (array_operator_index). A read-only array answers a copy of the element, so a
// write through the reference is lost.
Variant &Array::operator[](int64_t p_index) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const int64_t count = int64_t(_p->elements.size());
	if (p_index < 0 || p_index >= count) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_index, count, "p_index", "_p->array.size()");
		return scratch_nil();
	}
	if (_p->read_only) {
		// There is one such slot per list, so the next read overwrites what an earlier reference
		// shows.
		_p->read_only_copy = _p->elements[size_t(p_index)];
		return _p->read_only_copy;
	}
	return _p->elements[size_t(p_index)];
}

const Variant &Array::operator[](int64_t p_index) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	const int64_t count = int64_t(_p->elements.size());
	if (p_index < 0 || p_index >= count) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_index, count, "p_index", "_p->array.size()");
		return scratch_nil();
	}
	// No read-only copy is needed, as the caller cannot write through a const reference.
	return _p->elements[size_t(p_index)];
}

Variant Array::get(int64_t p_index) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	// Picks the const overload, so a bad index reports an error and yields nil.
	return operator[](p_index);
}

void Array::set(int64_t p_index, const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	Variant value = p_value;
	if (!accepts(value, "set")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed.validate(value, \"set\")\" is true.");
		return;
	}
	// Read-only arrays have already returned, so this reaches the real element. A bad index
	// reports an error and the value lands in the scratch nil.
	operator[](p_index) = value;
}

void Array::push_back(const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	Variant value = p_value;
	if (!accepts(value, "push_back")) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!_p->typed.validate(value, \"push_back\")\" is true.");
		return;
	}
	_p->elements.push_back(std::move(value));
}

void Array::append(const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	push_back(p_value);
}

void Array::remove_at(int64_t p_index) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	// The index must name an existing element; unlike in set, there is no scratch value to fall
	// back on, and erasing outside the vector is undefined.
	if (p_index < 0 || p_index >= size()) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_index, size(), "p_index", "_p->array.size()");
		return;
	}
	_p->elements.erase(_p->elements.begin() + p_index);
}

// Searching matches like Dictionary keys do (a String finds a StringName of the same text).
int64_t Array::find(const Variant &p_value, int64_t p_from) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// A negative start means the beginning, and a start at or past the end gives -1.
	for (int64_t i = p_from < 0 ? 0 : p_from; i < size(); i++) {
		if (variant_internal::keys_match(_p->elements[size_t(i)], p_value)) {
			return i;
		}
	}
	return -1;
}

bool Array::has(const Variant &p_value) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return find(p_value) != -1;
}

void Array::erase(const Variant &p_value) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	// Removes the first match alone; a missing value is no error.
	const int64_t index = find(p_value);
	if (index >= 0) {
		remove_at(index);
	}
}

Array Array::duplicate(bool p_deep) const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	Array copy;
	// The copy keeps the element type but not the read-only flag, so it can be changed. Its
	// elements are appended directly, without another type check.
	copy._p->typed_builtin = _p->typed_builtin;
	copy._p->typed_class_name = _p->typed_class_name;
	copy._p->elements.reserve(_p->elements.size());
	for (const Variant &element : _p->elements) {
		copy._p->elements.push_back(variant_internal::copied_element(element, p_deep));
	}
	return copy;
}

bool Array::operator==(const Array &p_other) const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return recursive_equal(p_other, 0);
}

bool Array::recursive_equal(const Array &p_other, int p_recursion_count) const {
	// An empty optional means the question is still open. The loop below indexes p_other by this
	// array's size, so it depends on unequal sizes having been settled here.
	if (const std::optional<bool> settled = variant_internal::settled_equality(*this, p_other, p_recursion_count)) {
		return *settled;
	}
	for (int64_t i = 0; i < size(); i++) {
		// The count rises by one per nesting level, which lets settled_equality see how deep the
		// comparison is.
		if (!_p->elements[size_t(i)].hash_compare(p_other._p->elements[size_t(i)], p_recursion_count + 1, false)) {
			return false;
		}
	}
	return true;
}

void Array::make_read_only() {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// No method here clears the flag again; a writable list comes from duplicate.
	_p->read_only = true;
}

bool Array::is_read_only() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->read_only;
}

void Array::set_typed(uint32_t p_type, const StringName &p_class_name, const Variant &) {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	if (refuses_write(nullptr)) {
		return;
	}
	_p->typed_builtin = Variant::Type(p_type);
	// A class name has a meaning for object elements alone, so it is emptied for other types.
	_p->typed_class_name = p_type == Variant::OBJECT ? p_class_name : StringName();
}

bool Array::is_typed() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->typed_builtin != Variant::NIL;
}

uint32_t Array::get_typed_builtin() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->typed_builtin;
}

StringName Array::get_typed_class_name() const {
	GODOT_STAND_IN_ENGINE_CALL_MAKING_RESULT(BUILTIN_METHOD);
	return _p->typed_class_name;
}

// godot-cpp's iterators: begin is ptrw (or ptr), one engine call; end is that and size, two.
Variant *Array::begin() {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	// Growing the array may move the elements and leave this pointer and the one from end
	// dangling.
	return _p->elements.data();
}

Variant *Array::end() {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::BUILTIN_METHOD);
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->elements.data() + _p->elements.size();
}

const Variant *Array::begin() const {
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->elements.data();
}

const Variant *Array::end() const {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::BUILTIN_METHOD);
	GODOT_STAND_IN_ENGINE_CALL(BUILTIN_METHOD);
	return _p->elements.data() + _p->elements.size();
}

} // namespace godot
