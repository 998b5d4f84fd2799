#pragma once

// The object database (instance id → live object) and method descriptions.

#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/core/object_id.hpp>
#include <godot_cpp/core/property_info.hpp>

#include <cstdint>
#include <vector>

namespace godot {

class ObjectDB {
public:
	// The live object with this id, or null once it is freed (ids are never reused).
	static Object *get_instance(uint64_t p_object_id);
	static Object *get_instance(ObjectID p_object_id) { return get_instance(uint64_t(p_object_id)); }
};

struct MethodInfo {
	StringName name;
	PropertyInfo return_val;
	uint32_t flags = GDEXTENSION_METHOD_FLAGS_DEFAULT;
	int id = 0;
	std::vector<PropertyInfo> arguments;
	std::vector<Variant> default_arguments;

	MethodInfo() = default;
	explicit MethodInfo(const StringName &p_name) :
			name(p_name) {}
	template <typename... Args>
	MethodInfo(const StringName &p_name, const Args &...p_args) :
			name(p_name), arguments{ p_args... } {}
};

} // namespace godot
