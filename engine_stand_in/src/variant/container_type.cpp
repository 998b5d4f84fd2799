// The element type of a typed Array or of a typed Dictionary's keys or values, and the engine's
// check of a value stored into one.

#include "variant_internal.hpp"

#include "godot_cpp/core/error_macros.hpp"

#include <string>

namespace godot::variant_internal {

namespace {

bool refuse(const String &p_message) {
	_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed. Returning: false", p_message);
	return false;
}

} // namespace

// Its own type, nil for an object type, and the conversions String <-> StringName and
// int -> float pass; anything else is refused with the engine's error.
bool ContainerType::validate(Variant &r_value, const char *p_operation) const {
	const Variant::Type given = r_value.get_type();
	if (type == Variant::NIL || (given == Variant::NIL && type == Variant::OBJECT)) {
		return true;
	}
	if (given != type) {
		if (type == Variant::STRING && given == Variant::STRING_NAME) {
			r_value = String(r_value);
		} else if (type == Variant::STRING_NAME && given == Variant::STRING) {
			r_value = StringName(r_value);
		} else if (type == Variant::FLOAT && given == Variant::INT) {
			r_value = double(r_value);
		} else {
			return refuse("Attempted to " + String(p_operation) + " a variable of type '" + Variant::get_type_name(given) +
					"' into a " + where + " of type '" + Variant::get_type_name(type) + "'.");
		}
	}
	return type != Variant::OBJECT || validate_object(r_value, p_operation);
}

bool ContainerType::validate_object(const Variant &p_value, const char *p_operation) const {
	Object *object = p_value.get_validated_object();
	if (object == nullptr) {
		if (p_value.operator Object *() != nullptr) {
			return refuse("Attempted to " + String(p_operation) + " an invalid (previously freed?) object instance into a '" + where + "'.");
		}
		return true;
	}
	if (!class_name.is_empty() && !is_instance_of(object, class_name)) {
		return refuse("Attempted to " + String(p_operation) + " an object of type '" + class_of(object) + "' into a " + where +
				", which does not inherit from '" + String(class_name) + "'.");
	}
	return true;
}

bool refuses_read_only_write(bool p_read_only, const char *p_container, const char *p_returning) {
	if (!p_read_only) {
		return false;
	}
	const std::string condition = std::string("Condition \"_p->read_only\" is true.") + (p_returning ? std::string(" Returning: ") + p_returning : std::string());
	_err_print_error(FUNCTION_STR, __FILE__, __LINE__, condition.c_str(), (std::string(p_container) + " is in read-only state.").c_str());
	return true;
}

} // namespace godot::variant_internal
