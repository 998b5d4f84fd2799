#include "godot_cpp/variant/callable.hpp"

#include "godot_cpp/classes/object.hpp"
#include "godot_cpp/core/object.hpp"

namespace godot {

Callable::Callable(Object *p_object, const StringName &p_method) :
		_object_id(p_object ? p_object->get_instance_id() : 0), _method(p_method) {}

Object *Callable::get_object() const {
	return _object_id != 0 ? ObjectDB::get_instance(_object_id) : nullptr;
}

} // namespace godot
