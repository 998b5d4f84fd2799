#include "godot_cpp/core/method_bind.hpp"

#include "godot_cpp/classes/object.hpp"
#include "godot_cpp/core/object_id.hpp"
#include "stand_in/engine_calls.hpp"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace godot {

bool internal::can_convert_strict(Variant::Type p_from, Variant::Type p_to) {
	if (p_from == p_to || p_to == Variant::NIL) {
		return true;
	}
	if (p_from == Variant::NIL) {
		return p_to == Variant::OBJECT;
	}
	auto one_of = [p_from](std::initializer_list<Variant::Type> p_types) {
		for (Variant::Type type : p_types) {
			if (type == p_from) {
				return true;
			}
		}
		return false;
	};
	switch (p_to) {
		case Variant::BOOL:
			return one_of({ Variant::INT, Variant::FLOAT });
		case Variant::INT:
			return one_of({ Variant::BOOL, Variant::FLOAT });
		case Variant::FLOAT:
			return one_of({ Variant::BOOL, Variant::INT });
		case Variant::STRING:
			return one_of({ Variant::NODE_PATH, Variant::STRING_NAME });
		case Variant::VECTOR2:
			return one_of({ Variant::VECTOR2I });
		case Variant::VECTOR2I:
			return one_of({ Variant::VECTOR2 });
		case Variant::RECT2:
			return one_of({ Variant::RECT2I });
		case Variant::RECT2I:
			return one_of({ Variant::RECT2 });
		case Variant::TRANSFORM2D:
			return one_of({ Variant::TRANSFORM3D });
		case Variant::VECTOR3:
			return one_of({ Variant::VECTOR3I });
		case Variant::VECTOR3I:
			return one_of({ Variant::VECTOR3 });
		case Variant::VECTOR4:
			return one_of({ Variant::VECTOR4I });
		case Variant::VECTOR4I:
			return one_of({ Variant::VECTOR4 });
		case Variant::QUATERNION:
			return one_of({ Variant::BASIS });
		case Variant::BASIS:
			return one_of({ Variant::QUATERNION });
		case Variant::TRANSFORM3D:
			return one_of({ Variant::TRANSFORM2D, Variant::QUATERNION, Variant::BASIS, Variant::PROJECTION });
		case Variant::PROJECTION:
			return one_of({ Variant::TRANSFORM3D });
		case Variant::COLOR:
			return one_of({ Variant::STRING, Variant::INT });
		case Variant::RID:
			return one_of({ Variant::OBJECT });
		case Variant::STRING_NAME:
			return one_of({ Variant::STRING });
		case Variant::NODE_PATH:
			return one_of({ Variant::STRING });
		case Variant::ARRAY:
			return one_of({ Variant::PACKED_BYTE_ARRAY, Variant::PACKED_INT32_ARRAY, Variant::PACKED_INT64_ARRAY,
					Variant::PACKED_FLOAT32_ARRAY, Variant::PACKED_FLOAT64_ARRAY, Variant::PACKED_STRING_ARRAY,
					Variant::PACKED_COLOR_ARRAY, Variant::PACKED_VECTOR2_ARRAY, Variant::PACKED_VECTOR3_ARRAY,
					Variant::PACKED_VECTOR4_ARRAY });
		case Variant::PACKED_BYTE_ARRAY:
		case Variant::PACKED_INT32_ARRAY:
		case Variant::PACKED_INT64_ARRAY:
		case Variant::PACKED_FLOAT32_ARRAY:
		case Variant::PACKED_FLOAT64_ARRAY:
		case Variant::PACKED_STRING_ARRAY:
		case Variant::PACKED_VECTOR2_ARRAY:
		case Variant::PACKED_VECTOR3_ARRAY:
		case Variant::PACKED_COLOR_ARRAY:
		case Variant::PACKED_VECTOR4_ARRAY:
			return one_of({ Variant::ARRAY });
		default:
			return false;
	}
}

PropertyInfo MethodBind::get_argument_info(int p_argument) const {
	const size_t index = size_t(p_argument + 1);
	return index < argument_infos.size() ? argument_infos[index] : PropertyInfo();
}

GDExtensionClassMethodArgumentMetadata MethodBind::get_argument_metadata(int p_argument) const {
	const size_t index = size_t(p_argument + 1);
	return index < argument_metadata.size() ? argument_metadata[index] : GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
}

namespace {

// A freed object: the Variant still holds its id, but nothing lives under that id any more.
bool is_freed_object(const Variant &p_value) {
	return p_value.get_type() == Variant::OBJECT && p_value.get_validated_object() == nullptr && p_value.operator ObjectID().is_valid();
}

// godot-cpp casts an object argument through the pointer the Variant holds, so a freed object
// reaching an object parameter is read after it was freed. Here the test stops instead.
[[noreturn]] void stop_on_freed_object(const MethodBind &p_bind, int p_argument) {
	const std::vector<StringName> &names = p_bind.get_argument_names();
	const String name = size_t(p_argument) < names.size() ? String(names[size_t(p_argument)]) : String();
	std::fprintf(stderr, "use after free: a freed object reached object parameter %d (%s) of %s::%s, which godot-cpp reads through the freed pointer\n",
			p_argument, name.utf8().get_data(), String(p_bind.get_instance_class()).utf8().get_data(), String(p_bind.get_name()).utf8().get_data());
	std::fflush(stderr);
	std::abort();
}

// The engine's strict check for one argument, and for an object parameter godot-cpp's class
// check: null or an object of the parameter's class.
bool passes_argument_check(const Variant &p_value, const PropertyInfo &p_parameter) {
	if (!internal::can_convert_strict(p_value.get_type(), p_parameter.type)) {
		return false;
	}
	if (p_parameter.type != Variant::OBJECT || p_parameter.class_name.is_empty()) {
		return true;
	}
	Object *object = p_value.get_validated_object();
	return object == nullptr || object->is_class(p_parameter.class_name);
}

// The calls of godot-cpp's debug check of one argument (VariantCasterAndValidate): get_type and
// variant_can_convert_strict, and for an object parameter VariantObjectClassChecker's
// `Object *obj = p_variant;` and `Object::cast_to<T>(p_variant)` (each a conversion and the
// binding of a held object; the cast 2 lifetime calls and 1 more). The conversion that follows is
// counted where it runs.
void count_argument_check(const Variant &p_value, Variant::Type p_parameter_type) {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::VARIANT, 2);
	if (p_parameter_type != Variant::OBJECT) {
		return;
	}
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::VARIANT, 2);
	bool holds_object = false;
	{
		const stand_in::crossing::EngineSide engine_side;
		holds_object = p_value.get_type() == Variant::OBJECT && p_value.operator Object *() != nullptr;
	}
	if (holds_object) {
		stand_in::crossing::count_engine_call(stand_in::EngineCallKind::CLASS_METHOD, 2);
		stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME, 2);
		stand_in::crossing::count_engine_call(stand_in::EngineCallKind::CAST);
	}
}

} // namespace

Variant MethodBind::call(Object *p_instance, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) const {
	const stand_in::crossing::ExtensionSide extension_side; // the engine calls the extension
	r_error = { GDEXTENSION_CALL_OK, 0, 0 };
	if (p_instance == nullptr) {
		r_error.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
		return Variant();
	}
	const int default_count = get_default_argument_count();
	const int required = argument_count - default_count;
	if (p_argcount > argument_count) {
		r_error = { GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, 0, argument_count };
		return Variant();
	}
	if (p_argcount < required) {
		r_error = { GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 0, required };
		return Variant();
	}

	std::vector<const Variant *> args(static_cast<size_t>(argument_count));
	for (int i = 0; i < argument_count; i++) {
		args[size_t(i)] = i < p_argcount ? p_args[i] : &default_arguments[size_t(i - required)];
	}
	// godot-cpp's debug build checks each argument, converts it with the engine's conversion
	// whether it passed or not, runs the method and only then reports a failed check.
	GDExtensionCallError argument_error = { GDEXTENSION_CALL_OK, 0, 0 };
	for (int i = 0; i < argument_count; i++) {
		const Variant &arg = *args[size_t(i)];
		Variant::Type parameter_type = Variant::NIL;
		bool passes = false;
		{
			// The stand-in's own checks are the engine's work; what godot-cpp's check costs is
			// counted after.
			const stand_in::crossing::EngineSide engine_side;
			const PropertyInfo parameter = get_argument_info(i);
			if (parameter.type == Variant::OBJECT && is_freed_object(arg)) {
				stop_on_freed_object(*this, i);
			}
			passes = passes_argument_check(arg, parameter);
			parameter_type = parameter.type;
		}
		count_argument_check(arg, parameter_type);
		if (!passes && argument_error.error == GDEXTENSION_CALL_OK) {
			argument_error = { GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, i, int32_t(parameter_type) };
		}
	}
	// The caller reads the error once the method has run. godot-cpp's MethodBind::bind_call
	// copies the answer into the engine's return slot (variant_new_copy) and destroys its own.
	r_error = argument_error;
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::LIFETIME, 2);
	return invoke(p_instance, args.data());
}

} // namespace godot
