/*
 * Turns a C++ type into the engine's description of it. GetTypeInfo strips P down to its bare
 * type, and METADATA, variant_type() and get_class_info() each choose a branch by testing that
 * type at compile time. get_class_info() starts from variant_type() and adds the class name, hint
 * or usage flag that the type alone can't carry. The traits in internal recognise Ref, TypedArray
 * and object pointers for those branches.
 */
#pragma once

// What the class database records about a C++ parameter or return type: its engine value type,
// the class name of object types, and the metadata that tells a 32-bit int or a float from the
// engine's 64-bit int and double.

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/property_info.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>

#include <cstdint>
#include <type_traits>

namespace godot {

template <typename T>
class TypedArray;

namespace internal {

template <typename T>
struct is_ref : std::false_type {};
template <typename T>
struct is_ref<Ref<T>> : std::true_type {};

template <typename T>
struct is_typed_array : std::false_type {};
template <typename T>
struct is_typed_array<TypedArray<T>> : std::true_type {};

// Left empty so that asking for the target of anything but a Ref fails to compile.
template <typename T>
struct ref_target {};
template <typename T>
struct ref_target<Ref<T>> {
	using type = T;
};

// The reference has to go first, because the const in `const Ref<T> &` belongs to the referred
// type; the result is Ref<T>. A const behind a pointer stays.
template <typename T>
using bare_t = std::remove_cv_t<std::remove_reference_t<T>>;

// The pointee must be a complete class here, since std::is_base_of needs its definition. Object
// itself also passes.
template <typename T>
inline constexpr bool is_object_pointer_v = std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

} // namespace internal

template <typename P>
struct GetTypeInfo {
	using Bare = internal::bare_t<P>;
	static_assert(!std::is_pointer_v<Bare> || internal::is_object_pointer_v<Bare>, "A bound pointer type must point to an engine object class.");

	// Matches are exact, with no conversions: int32_t gives INT_IS_INT32 while variant_type() says
	// INT for every width.
	static constexpr GDExtensionClassMethodArgumentMetadata METADATA = [] {
		if constexpr (std::is_same_v<Bare, bool>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
		} else if constexpr (std::is_same_v<Bare, int8_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT8;
		} else if constexpr (std::is_same_v<Bare, int16_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT16;
		} else if constexpr (std::is_same_v<Bare, int32_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32;
		} else if constexpr (std::is_same_v<Bare, int64_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64;
		} else if constexpr (std::is_same_v<Bare, uint8_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT8;
		} else if constexpr (std::is_same_v<Bare, uint16_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT16;
		} else if constexpr (std::is_same_v<Bare, uint32_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT32;
		} else if constexpr (std::is_same_v<Bare, uint64_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT64;
		} else if constexpr (std::is_same_v<Bare, char16_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_CHAR16;
		} else if constexpr (std::is_same_v<Bare, char32_t>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_CHAR32;
		} else if constexpr (std::is_same_v<Bare, float>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_FLOAT;
		} else if constexpr (std::is_same_v<Bare, double>) {
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_DOUBLE;
		} else {
			// Enums land here too, although variant_type() reports them as INT.
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
		}
	}();

	static Variant::Type variant_type() {
		if constexpr (std::is_same_v<Bare, Variant>) {
			return Variant::NIL;
		} else if constexpr (std::is_same_v<Bare, bool>) {
			// Tested before the integral branch because std::is_integral_v<bool> is true, so a
			// bool would otherwise become INT.
			return Variant::BOOL;
		} else if constexpr (std::is_integral_v<Bare> || std::is_enum_v<Bare>) {
			return Variant::INT;
		} else if constexpr (std::is_floating_point_v<Bare>) {
			return Variant::FLOAT;
		} else if constexpr (internal::is_object_pointer_v<Bare> || internal::is_ref<Bare>::value) {
			return Variant::OBJECT;
		} else {
			// Every other engine value type answers its own type when held in a Variant.
			return Variant(Bare()).get_type();
		}
	}

	static PropertyInfo get_class_info() {
		PropertyInfo info;
		info.type = variant_type();
		if constexpr (std::is_same_v<Bare, Variant>) {
			// variant_type() answers NIL for a Variant, so this flag marks it as "any value"
			// rather than no value.
			info.usage = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT;
		} else if constexpr (internal::is_object_pointer_v<Bare>) {
			info.class_name = std::remove_cv_t<std::remove_pointer_t<Bare>>::get_class_static();
		} else if constexpr (internal::is_ref<Bare>::value) {
			info.hint = PROPERTY_HINT_RESOURCE_TYPE;
			info.class_name = internal::ref_target<Bare>::type::get_class_static();
			info.hint_string = String(info.class_name);
		} else if constexpr (internal::is_typed_array<Bare>::value) {
			// The element type: a class name, or the builtin type's name.
			const Bare typed;
			info.hint = PROPERTY_HINT_ARRAY_TYPE;
			// An array of objects is named by its class, as the builtin type would only say
			// Object; an empty class name means the elements are builtins, so int64_t elements
			// give "int".
			info.hint_string = typed.get_typed_class_name().is_empty() ? Variant::get_type_name(Variant::Type(typed.get_typed_builtin())) : String(typed.get_typed_class_name());
		}
		return info;
	}
};

} // namespace godot
