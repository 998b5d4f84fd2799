#pragma once

// A bound method: its name, argument names, types and defaults, and the call a script makes.
//
// A script call passes Variants. call() follows godot-cpp's bound-call path in a debug build: too
// many or too few arguments (after the trailing defaults) are refused before the method runs;
// each argument is checked with the engine's strict convertibility to its parameter's type (and
// an object against the parameter's class), but converted with the engine's conversion and the
// method run even when a check fails, the call error reported afterwards. A freed object reaching
// an object parameter is read after free inside godot-cpp: the stand-in stops the process there
// with a message naming the hazard.

#include <godot_cpp/core/binder_common.hpp>
#include <godot_cpp/core/property_info.hpp>
#include <godot_cpp/core/type_info.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace godot {

class Object;

namespace internal {
// The engine's rule for passing a value of one type to a parameter of another.
bool can_convert_strict(Variant::Type p_from, Variant::Type p_to);
} // namespace internal

class MethodBind {
	StringName name;
	StringName instance_class;
	int argument_count = 0;
	uint32_t hint_flags = GDEXTENSION_METHOD_FLAGS_DEFAULT;
	bool _is_const = false;
	bool _has_return = false;
	std::vector<StringName> argument_names;
	std::vector<Variant> default_arguments;
	std::vector<PropertyInfo> argument_infos; // index 0: the return value, then the arguments
	std::vector<GDExtensionClassMethodArgumentMetadata> argument_metadata; // same indexing

protected:
	void _set_const(bool p_const) { _is_const = p_const; }
	void _set_returns(bool p_returns) { _has_return = p_returns; }
	void _set_argument_count(int p_count) { argument_count = p_count; }
	void _set_signature(std::vector<PropertyInfo> p_infos, std::vector<GDExtensionClassMethodArgumentMetadata> p_metadata) {
		argument_infos = std::move(p_infos);
		argument_metadata = std::move(p_metadata);
	}

	// Runs the method with exactly argument_count checked arguments.
	virtual Variant invoke(Object *p_instance, const Variant **p_args) const = 0;

public:
	virtual ~MethodBind() = default;

	const StringName &get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }
	const StringName &get_instance_class() const { return instance_class; }
	void set_instance_class(const StringName &p_class) { instance_class = p_class; }

	int get_argument_count() const { return argument_count; }
	bool is_const() const { return _is_const; }
	bool has_return() const { return _has_return; }
	bool is_vararg() const { return false; }
	bool is_static() const { return false; }
	uint32_t get_hint_flags() const { return hint_flags | (_is_const ? GDEXTENSION_METHOD_FLAG_CONST : 0); }
	void set_hint_flags(uint32_t p_flags) { hint_flags = p_flags; }

	const std::vector<StringName> &get_argument_names() const { return argument_names; }
	void set_argument_names(const std::vector<StringName> &p_names) { argument_names = p_names; }
	const std::vector<Variant> &get_default_arguments() const { return default_arguments; }
	void set_default_arguments(const std::vector<Variant> &p_defaults) { default_arguments = p_defaults; }
	int get_default_argument_count() const { return int(default_arguments.size()); }

	// p_argument -1 is the return value.
	PropertyInfo get_argument_info(int p_argument) const;
	GDExtensionClassMethodArgumentMetadata get_argument_metadata(int p_argument) const;

	// The script's call: checks and fills the arguments, runs the method, reports a failed check.
	Variant call(Object *p_instance, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) const;
};

namespace internal {

template <typename C, typename M, typename R, typename... P>
class MethodBindT : public MethodBind {
	M method;

	template <size_t... I>
	Variant invoke_with(C *p_instance, const Variant **p_args, std::index_sequence<I...>) const {
		if constexpr (std::is_void_v<R>) {
			(p_instance->*method)(VariantCaster<P>::cast(*p_args[I])...);
			return Variant();
		} else {
			return to_variant<R>((p_instance->*method)(VariantCaster<P>::cast(*p_args[I])...));
		}
	}

protected:
	Variant invoke(Object *p_instance, const Variant **p_args) const override {
		return invoke_with(static_cast<C *>(p_instance), p_args, std::index_sequence_for<P...>{});
	}

public:
	MethodBindT(M p_method, bool p_const) :
			method(p_method) {
		_set_const(p_const);
		_set_returns(!std::is_void_v<R>);
		_set_argument_count(int(sizeof...(P)));
		std::vector<PropertyInfo> infos;
		std::vector<GDExtensionClassMethodArgumentMetadata> metadata;
		if constexpr (std::is_void_v<R>) {
			infos.push_back(PropertyInfo());
			metadata.push_back(GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE);
		} else {
			infos.push_back(GetTypeInfo<R>::get_class_info());
			metadata.push_back(GetTypeInfo<R>::METADATA);
		}
		(infos.push_back(GetTypeInfo<P>::get_class_info()), ...);
		(metadata.push_back(GetTypeInfo<P>::METADATA), ...);
		_set_signature(std::move(infos), std::move(metadata));
		set_instance_class(C::get_class_static());
	}
};

} // namespace internal

template <typename C, typename R, typename... P>
MethodBind *create_method_bind(R (C::*p_method)(P...)) {
	return new internal::MethodBindT<C, R (C::*)(P...), R, P...>(p_method, false);
}

template <typename C, typename R, typename... P>
MethodBind *create_method_bind(R (C::*p_method)(P...) const) {
	return new internal::MethodBindT<C, R (C::*)(P...) const, R, P...>(p_method, true);
}

} // namespace godot
