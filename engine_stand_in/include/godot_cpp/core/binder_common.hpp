#pragma once

// Conversions between the Variants a script passes and the C++ types of a bound method.

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/core/type_info.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cstdint>
#include <type_traits>

namespace godot {

// A Variant argument as the bound method's parameter type P, with the engine's conversion (an
// argument that failed the strict check converts too: a String to an int parameter reads as its
// to_int(), an unconvertible type as the zero of P).
template <typename P>
struct VariantCaster {
	using Bare = internal::bare_t<P>;

	static Bare cast(const Variant &p_variant) {
		if constexpr (std::is_same_v<Bare, Variant>) {
			return p_variant;
		} else if constexpr (std::is_same_v<Bare, bool>) {
			return p_variant.operator bool();
		} else if constexpr (std::is_enum_v<Bare>) {
			return static_cast<Bare>(p_variant.operator int64_t());
		} else if constexpr (std::is_integral_v<Bare>) {
			return static_cast<Bare>(p_variant.operator int64_t());
		} else if constexpr (std::is_floating_point_v<Bare>) {
			return static_cast<Bare>(p_variant.operator double());
		} else if constexpr (internal::is_object_pointer_v<Bare>) {
			// godot-cpp's Object::cast_to<T>(p_variant): an object of another class arrives as null.
			return Object::cast_to<std::remove_cv_t<std::remove_pointer_t<Bare>>>(stand_in::object_read_from(p_variant));
		} else if constexpr (internal::is_ref<Bare>::value) {
			return Bare(p_variant);
		} else {
			return p_variant.operator Bare();
		}
	}
};

// A bound method's result as the Variant the script receives.
template <typename R>
Variant to_variant(R &&p_value) {
	using Bare = internal::bare_t<R>;
	if constexpr (std::is_same_v<Bare, bool>) {
		return Variant(bool(p_value));
	} else if constexpr (std::is_enum_v<Bare> || std::is_integral_v<Bare>) {
		return Variant(int64_t(p_value));
	} else if constexpr (std::is_floating_point_v<Bare>) {
		return Variant(double(p_value));
	} else if constexpr (internal::is_object_pointer_v<Bare>) {
		return Variant(static_cast<const Object *>(p_value));
	} else {
		return Variant(std::forward<R>(p_value));
	}
}

} // namespace godot
