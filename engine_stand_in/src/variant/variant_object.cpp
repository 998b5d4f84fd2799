// The object side of Variant, written against the Object API only: holding (a RefCounted object
// by a reference), liveness by instance id, and the object conversions.

#include "godot_cpp/variant/variant.hpp"
#include <stand_in/engine_calls.hpp>

#include "godot_cpp/classes/object.hpp"
#include "godot_cpp/classes/ref_counted.hpp"
#include "godot_cpp/core/memory.hpp"
#include "godot_cpp/core/object.hpp"
#include "godot_cpp/core/object_id.hpp"
#include "variant_internal.hpp"

namespace godot {

namespace {

// Only for an object known to be alive: a held RefCounted object is kept alive by its holder.
RefCounted *held_ref_counted(Object *p_object, uint64_t p_id) {
	const bool ref_counted = (p_id & ObjectID::REF_COUNTED_BIT) != 0;
	return p_object && ref_counted ? static_cast<RefCounted *>(p_object) : nullptr;
}

} // namespace

bool variant_internal::take_first_reference(Object *p_object) {
	RefCounted *counted = p_object ? Object::cast_to<RefCounted>(p_object) : nullptr;
	return counted == nullptr || counted->init_ref();
}

void variant_internal::add_reference(Object *p_object, uint64_t p_id) {
	if (RefCounted *counted = held_ref_counted(p_object, p_id)) {
		counted->reference();
	}
}

void variant_internal::drop_reference(Object *p_object, uint64_t p_id) {
	RefCounted *counted = held_ref_counted(p_object, p_id);
	if (counted && counted->unreference()) {
		memdelete(counted);
	}
}

uint64_t variant_internal::instance_id_of(const Object *p_object) {
	return p_object ? p_object->get_instance_id() : 0;
}

Object *variant_internal::live_instance(uint64_t p_id) {
	return p_id != 0 ? ObjectDB::get_instance(p_id) : nullptr;
}

bool variant_internal::is_instance_of(Object *p_object, const StringName &p_class_name) {
	return p_object->is_class(p_class_name);
}

String variant_internal::class_of(Object *p_object) {
	return p_object->get_class();
}

void Variant::hold_object(const Object *p_object) {
	Object *object = const_cast<Object *>(p_object);
	if (!variant_internal::take_first_reference(object)) {
		object = nullptr; // a dying RefCounted cannot be held
	}
	type = OBJECT;
	_data._object = { object, variant_internal::instance_id_of(object) };
}

Variant::Variant(const Object *p_object) {
	const stand_in::crossing::EngineCall call(stand_in::EngineCallKind::LIFETIME);
	hold_object(p_object);
}

Variant::Variant(const ObjectID &p_id) :
		Variant(int64_t(uint64_t(p_id))) {}

namespace {

// godot-cpp's operator ObjectID: get_type, then for an OBJECT get_type again and
// variant_get_object_instance_id, for an INT its conversion; other types ask get_type twice.
void count_object_id_calls(Variant::Type p_type) {
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::VARIANT, p_type == Variant::OBJECT ? 3 : 2);
}

// godot-cpp asks for the C++ instance binding of every engine object it answers.
Object *bound(Object *p_object) {
	if (p_object != nullptr) {
		stand_in::crossing::count_engine_call(stand_in::EngineCallKind::CLASS_METHOD);
	}
	return p_object;
}

} // namespace

// Only an OBJECT holds an object: an int is never looked up as an instance id. The calls are
// operator ObjectID's and ObjectDB::get_instance's (object_get_instance_from_id, then the
// instance binding of a live object).
Object *Variant::get_validated_object() const {
	count_object_id_calls(type);
	Object *live = nullptr;
	{
		GODOT_STAND_IN_ENGINE_CALL(CLASS_METHOD);
		live = type == OBJECT && _data._object.object != nullptr ? variant_internal::live_instance(_data._object.id) : nullptr;
	}
	return bound(live);
}

// A to-type conversion, then the instance binding of a non-null object.
Variant::operator Object *() const {
	Object *object = nullptr;
	{
		GODOT_STAND_IN_ENGINE_CALL(VARIANT);
		object = type == OBJECT ? _data._object.object : nullptr;
	}
	return bound(object);
}

Object *stand_in::object_read_from(const Variant &p_value) {
	Object *object = nullptr;
	{
		const stand_in::crossing::EngineSide engine_side;
		object = p_value.get_validated_object();
	}
	stand_in::crossing::count_engine_call(stand_in::EngineCallKind::VARIANT);
	return bound(object);
}

Variant::operator ObjectID() const {
	count_object_id_calls(type);
	switch (type) {
		case INT: return ObjectID(uint64_t(_data._int));
		case OBJECT: return ObjectID(_data._object.id);
		default: return ObjectID();
	}
}

} // namespace godot
