#pragma once

// A script for tests: attached with set_script(), it gives an object named properties (each
// object with the script holds its own values, starting at the property's initial value) and
// callable methods, which Object::get, set and call reach before the object's own class.
//
//     Ref<stand_in::ScriptStub> script = memnew(stand_in::ScriptStub);
//     script->add_property("floor_face", 3);
//     script->add_method("floor_probe", [](Object &self, const std::vector<Variant> &args) {
//         return Variant(args.size() == 2);
//     });
//     script->add_method("has_upper_overlap", overlap, 3); // called with three arguments only
//     support->set_script(script);

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <functional>
#include <utility>
#include <vector>

namespace godot::stand_in {

class ScriptStub : public RefCounted {
	GDEXTENSION_CLASS(ScriptStub, RefCounted)

public:
	using Method = std::function<Variant(Object &p_self, const std::vector<Variant> &p_args)>;
	// A method of the script. With an argument count, as a script function declares its parameters,
	// a call with another number of arguments does not run it: the engine answers nil and prints
	// nothing (the call error goes back to the caller, which godot-cpp's Object::call drops).
	struct ScriptMethod {
		Method body;
		int argument_count = -1; // -1: any number
	};

	ScriptStub &add_property(const StringName &p_name, const Variant &p_initial = Variant());
	ScriptStub &add_method(const StringName &p_name, Method p_method, int p_argument_count = -1);

	const std::vector<std::pair<StringName, Variant>> &get_properties() const { return properties; }
	// Null when the script has no such method.
	const ScriptMethod *find_method(const StringName &p_name) const;

	ScriptStub() = default;

private:
	std::vector<std::pair<StringName, Variant>> properties;
	std::vector<std::pair<StringName, ScriptMethod>> methods;
};

} // namespace godot::stand_in
