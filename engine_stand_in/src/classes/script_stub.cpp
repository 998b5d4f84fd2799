/*
 * Lets a script be described in code as named properties and methods, with adders that return the
 * stub so that calls can be chained.
 */
#include "stand_in/script_stub.hpp"

#include "godot_cpp/core/class_db.hpp"

namespace godot::stand_in {

ScriptStub &ScriptStub::add_property(const StringName &p_name, const Variant &p_initial) {
	// A repeated name overwrites the value in place, so each name occurs once and keeps its first
	// position.
	for (std::pair<StringName, Variant> &property : properties) {
		if (property.first == p_name) {
			property.second = p_initial;
			return *this;
		}
	}
	properties.emplace_back(p_name, p_initial);
	return *this;
}

ScriptStub &ScriptStub::add_method(const StringName &p_name, Method p_method, int p_argument_count) {
	for (std::pair<StringName, ScriptMethod> &method : methods) {
		if (method.first == p_name) {
			method.second = { std::move(p_method), p_argument_count };
			return *this;
		}
	}
	methods.emplace_back(p_name, ScriptMethod{ std::move(p_method), p_argument_count });
	return *this;
}

// The pointer refers into the vector, so a later add_method that grows it leaves the pointer
// dangling.
const ScriptStub::ScriptMethod *ScriptStub::find_method(const StringName &p_name) const {
	for (const std::pair<StringName, ScriptMethod> &method : methods) {
		if (method.first == p_name) {
			return &method.second;
		}
	}
	return nullptr;
}

GODOT_STAND_IN_REGISTER_ENGINE_CLASS(ScriptStub);

} // namespace godot::stand_in
