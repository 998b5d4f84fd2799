#pragma once

// The engine's WeakRef: remembers an object by instance id without keeping it alive.

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/object_id.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace godot {

class WeakRef : public RefCounted {
	GDEXTENSION_CLASS(WeakRef, RefCounted)

	ObjectID ref;

protected:
	static void _bind_methods();

public:
	// The live object (a RefCounted one as a new reference), or nil once it is freed or when none
	// was set.
	Variant get_ref() const;
	void set_obj(Object *p_object);
	void set_ref(const Ref<RefCounted> &p_ref);

	WeakRef() = default;
};

} // namespace godot
