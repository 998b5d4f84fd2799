#pragma once

// Ref<T>: a strong reference to a RefCounted object. The object is freed when its last
// reference goes, whether that reference is a Ref or a Variant (inside an Array or a Dictionary
// too). T may be an incomplete type wherever a Ref is only held, copied or destroyed.

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace godot {

template <typename T>
class Ref {
	T *reference = nullptr;

	template <typename T_Other>
	friend class Ref;

	void ref(const Ref &p_from) {
		if (p_from.reference == reference) {
			return;
		}
		unref();
		reference = p_from.reference;
		if (reference != nullptr) {
			as_ref_counted(reference)->reference();
		}
	}

	void ref_pointer(T *p_ref) {
		ERR_FAIL_NULL(p_ref);
		if (as_ref_counted(p_ref)->init_ref()) {
			reference = p_ref;
		}
	}

	// RefCounted is a single, non-virtual base of T, so its address is T's: this lets a Ref of a
	// forward-declared class be destroyed.
	static RefCounted *as_ref_counted(T *p_object) {
		return reinterpret_cast<RefCounted *>(const_cast<std::remove_const_t<T> *>(p_object));
	}

	// The object a Variant holds, as godot-cpp reads it (`Object *object = p_variant;`).
	static Object *object_of(const Variant &p_variant) { return stand_in::object_read_from(p_variant); }

	// Takes over an object that the caller obtained a reference for (a Variant's reference()).
	void adopt_from_variant(const Variant &p_variant) {
		adopt(object_of(p_variant));
	}
	void adopt(Object *p_object) {
		if (p_object == nullptr) {
			return;
		}
		T *r = Object::cast_to<T>(p_object);
		if (r != nullptr && as_ref_counted(r)->reference()) {
			reference = r;
		}
	}

public:
	bool operator==(const T *p_ptr) const { return reference == p_ptr; }
	bool operator!=(const T *p_ptr) const { return reference != p_ptr; }
	bool operator<(const Ref<T> &p_r) const { return reference < p_r.reference; }
	bool operator==(const Ref<T> &p_r) const { return reference == p_r.reference; }
	bool operator!=(const Ref<T> &p_r) const { return reference != p_r.reference; }

	T *operator*() const { return reference; }
	T *operator->() const { return reference; }
	T *ptr() const { return reference; }

	operator Variant() const { return Variant(static_cast<const Object *>(reference)); }

	void operator=(const Ref &p_from) { ref(p_from); }
	void operator=(Ref &&p_from) {
		if (reference == p_from.reference) {
			return;
		}
		unref();
		reference = p_from.reference;
		p_from.reference = nullptr;
	}

	template <typename T_Other>
	void operator=(const Ref<T_Other> &p_from) {
		RefCounted *other = const_cast<RefCounted *>(static_cast<const RefCounted *>(p_from.ptr()));
		if (other == nullptr) {
			unref();
			return;
		}
		Ref r;
		r.reference = Object::cast_to<T>(other);
		ref(r);
		r.reference = nullptr;
	}

	void operator=(const Variant &p_variant) {
		Object *object = object_of(p_variant);
		if (object == reference) {
			return;
		}
		unref();
		adopt(object);
	}

	template <typename T_Other>
	void reference_ptr(T_Other *p_ptr) {
		if (reference == p_ptr) {
			return;
		}
		unref();
		T *r = Object::cast_to<T>(p_ptr);
		if (r != nullptr) {
			ref_pointer(r);
		}
	}

	Ref(const Ref &p_from) { ref(p_from); }
	Ref(Ref &&p_from) :
			reference(p_from.reference) { p_from.reference = nullptr; }

	template <typename T_Other>
	Ref(const Ref<T_Other> &p_from) {
		RefCounted *other = const_cast<RefCounted *>(static_cast<const RefCounted *>(p_from.ptr()));
		if (other == nullptr) {
			return;
		}
		Ref r;
		r.reference = Object::cast_to<T>(other);
		ref(r);
		r.reference = nullptr;
	}

	Ref(T *p_reference) {
		if (p_reference != nullptr) {
			ref_pointer(p_reference);
		}
	}

	Ref(const Variant &p_variant) { adopt_from_variant(p_variant); }

	bool is_valid() const { return reference != nullptr; }
	bool is_null() const { return reference == nullptr; }

	void unref() {
		if (reference != nullptr) {
			RefCounted *counted = as_ref_counted(reference);
			reference = nullptr;
			if (counted->unreference()) {
				memdelete(counted);
			}
		}
	}

	template <typename... Args>
	void instantiate(Args &&...p_params) {
		Ref<T> r = memnew(T(std::forward<Args>(p_params)...));
		std::swap(reference, r.reference);
	}

	Ref() = default;
	~Ref() { unref(); }

	// Wraps an object whose reference was already taken for this Ref (godot-cpp's bindings use it
	// for return values).
	static Ref<T> _gde_internal_constructor(Object *p_object) {
		Ref<T> r;
		r.reference = reinterpret_cast<T *>(p_object);
		return r;
	}
};

// godot-cpp 4.7: memnew of a RefCounted class answers a Ref that holds the first reference.
template <typename T>
struct memnew_result<T, std::enable_if_t<std::is_base_of_v<RefCounted, T>>> {
	using class_name = Ref<T>;
	static class_name capture(T *p_object) { return Ref<T>(p_object); }
};

} // namespace godot
