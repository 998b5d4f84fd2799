#include "call_session.hpp"

#include "engine_values.hpp"
#include "win32_logic.hpp"

#include <godot_cpp/classes/array_mesh.hpp>
#include <godot_cpp/classes/mesh_instance3d.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/random_number_generator.hpp>
#include <godot_cpp/classes/shader_material.hpp>
#include <godot_cpp/classes/skin.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/utility_functions.hpp>
#include <stand_in/scene.hpp>
#include <stand_in/script_stub.hpp>
#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);
extern "C" GDExtensionBool ostrel_materials_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

using namespace godot;

namespace fuzz {

namespace {

struct Libraries {
	std::unique_ptr<test_host::Engine> collision;
	std::unique_ptr<test_host::Engine> materials;
	std::vector<std::string> classes;
	std::map<std::string, std::vector<test_host::MethodRecord>> methods;
};

// Never destroyed: the run's report reads the method lists while the process exits.
Libraries &libraries() {
	static auto *loaded = new Libraries;
	return *loaded;
}

// Never destroyed: the run's report reads it while the process exits.
std::map<std::string, size_t> &call_counts() {
	static auto *counts = new std::map<std::string, size_t>;
	return *counts;
}

// The engine side of a session: nodes in and out of a tree and the resources they use.
class EngineScene {
public:
	explicit EngineScene(ByteSource &p_bytes, ObjectPool &p_pool) {
		Node3D *placed = memnew(Node3D);
		tree.root()->add_child(placed);
		MeshInstance3D *placed_mesh = bindable_mesh_node(p_bytes.below(4));
		placed->add_child(placed_mesh);
		MeshInstance3D *loose_mesh = bindable_mesh_node(p_bytes.below(3));
		Node3D *loose = memnew(Node3D);
		for (Node *node : { static_cast<Node *>(loose_mesh), static_cast<Node *>(loose) }) {
			loose_nodes.emplace_back(node, node->get_instance_id());
		}

		Ref<RandomNumberGenerator> generator = memnew(RandomNumberGenerator);
		generator->set_seed(p_bytes.bits(8));
		Ref<stand_in::ScriptStub> script = memnew(stand_in::ScriptStub);
		const Variant answer = ValueMaker(p_bytes, p_pool).any(1);
		script->add_property("floor_face", ValueMaker(p_bytes, p_pool).integer());
		script->add_method("has_upper_overlap", [answer](Object &, const std::vector<Variant> &) { return answer; });
		script->add_method("floor_probe", [answer](Object &, const std::vector<Variant> &) { return answer; });
		Ref<RefCounted> scripted = memnew(RefCounted);
		scripted->set_script(script);

		p_pool.engine_objects = { Variant(placed), Variant(placed_mesh), Variant(loose_mesh), Variant(loose), Variant(tree.root()),
			Variant(placed_mesh->get_mesh()), Variant(placed_mesh->get_mesh()->surface_get_material(0)),
			Variant(Ref<ShaderMaterial>(memnew(ShaderMaterial))), Variant(Ref<Skin>(memnew(Skin))), Variant(generator),
			Variant(scripted), UtilityFunctions::weakref(Variant(placed)) };

		Node3D *freed = memnew(Node3D);
		p_pool.freed.push_back(Variant(freed));
		memdelete(freed);
	}

	~EngineScene() {
		// A call may have freed a loose node already.
		for (const auto &[node, id] : loose_nodes) {
			if (ObjectDB::get_instance(id) != nullptr) {
				memdelete(node);
			}
		}
	}

private:
	MeshInstance3D *bindable_mesh_node(size_t p_surfaces) {
		MeshInstance3D *node = memnew(MeshInstance3D);
		const Ref<ArrayMesh> mesh = stand_in::mesh_with_surfaces(int32_t(p_surfaces + 1));
		for (int32_t surface = 0; surface < mesh->get_surface_count(); surface++) {
			Ref<ShaderMaterial> material = memnew(ShaderMaterial);
			material->set_meta("mirn_base_kind", String(surface % 2 == 0 ? "opaque" : "alpha"));
			material->set_meta("mirn_source_material", Dictionary());
			mesh->surface_set_material(surface, material);
		}
		node->set_mesh(mesh);
		return node;
	}

	stand_in::TestSceneTree tree;
	std::vector<std::pair<Node *, uint64_t>> loose_nodes;
};

// Arguments for one call: mostly of the declared types, sometimes anything, sometimes too many or
// too few. A typed object parameter only ever gets a live object or null.
std::vector<Variant> arguments_for(const test_host::MethodRecord &p_method, ByteSource &p_bytes, ValueMaker &p_values) {
	size_t count = p_method.arguments.size();
	if (p_bytes.chance(12)) {
		count = p_bytes.below(count + 3);
	}
	std::vector<Variant> arguments;
	for (size_t i = 0; i < count; i++) {
		const bool declared = i < p_method.arguments.size();
		const Variant::Type type = declared ? p_method.arguments[i].type : Variant::NIL;
		if (type == Variant::OBJECT) {
			arguments.push_back(p_values.live_object_or_null());
		} else if (type != Variant::NIL && p_bytes.chance(220)) {
			arguments.push_back(p_values.of_type(type));
		} else {
			Variant value = p_values.any();
			// The engine's own conversion of a text to a colour prints for an unknown colour name,
			// before the method runs: the script's error, not the library's.
			const bool text = value.get_type() == Variant::STRING || value.get_type() == Variant::STRING_NAME;
			arguments.push_back(type == Variant::COLOR && text ? p_values.of_type(type) : value);
		}
	}
	return arguments;
}

struct CallTarget {
	std::string class_name;
	Variant instance;
	const test_host::MethodRecord *method;
};

// OSTREL_FUZZ_TRACE: every call of a session, with its arguments and answer, on the error output.
bool tracing() {
	static const bool on = std::getenv("OSTREL_FUZZ_TRACE") != nullptr;
	return on;
}

// OSTREL_FUZZ_SKIP: methods left out while a fault found in them is being mended ("a,b,c").
bool skipped(const std::string &p_method) {
	static const char *const list = std::getenv("OSTREL_FUZZ_SKIP");
	if (list == nullptr) {
		return false;
	}
	for (const char *start = list; *start != '\0';) {
		const char *end = std::strchr(start, ',');
		const size_t length = end != nullptr ? size_t(end - start) : std::strlen(start);
		if (p_method.compare(0, std::string::npos, start, length) == 0) {
			return true;
		}
		start += length + (end != nullptr ? 1 : 0);
	}
	return false;
}

std::string describe(const std::vector<Variant> &p_arguments) {
	std::string text;
	for (const Variant &argument : p_arguments) {
		text += (text.empty() ? "" : ", ") + std::string(Variant::get_type_name(argument.get_type()).utf8().get_data()) + " " + argument.stringify().utf8().get_data();
	}
	return text;
}

} // namespace

void load_libraries() {
	Libraries &loaded = libraries();
	if (loaded.collision) {
		return;
	}
	loaded.collision = std::make_unique<test_host::Engine>(ostrel_collision_init);
	loaded.materials = std::make_unique<test_host::Engine>(ostrel_materials_init);
	for (test_host::Engine *engine : { loaded.collision.get(), loaded.materials.get() }) {
		engine->initialize_all();
		for (const std::string &name : engine->classes()) {
			loaded.classes.push_back(name);
			loaded.methods[name] = test_host::Engine::class_info(name)->methods;
		}
	}
	// Objects the engine makes once, on first use, are not a session's leak.
	ByteSource nothing(nullptr, 0);
	run_session(nothing);
}

std::map<std::string, std::vector<std::string>> registered_methods() {
	load_libraries();
	std::map<std::string, std::vector<std::string>> names;
	for (const auto &[name, methods] : libraries().methods) {
		std::vector<std::string> &list = names[name];
		for (const test_host::MethodRecord &method : methods) {
			list.push_back(method.name);
		}
	}
	return names;
}

const std::map<std::string, size_t> &calls_per_method() {
	return call_counts();
}

SessionReport run_session(ByteSource &p_bytes) {
	load_libraries();
	const Libraries &loaded = libraries();
	SessionReport report;
	const size_t objects_before = test_host::live_object_count();
	test_host::LogWatch log;
	{
#ifndef _WIN32
		// Natively the console reads a console system made of fuzzed answers; under Wine, the real one.
		FuzzedConsole console(p_bytes);
#endif
		ObjectPool pool;
		EngineScene scene(p_bytes, pool);
		ValueMaker values(p_bytes, pool);
		// Every bound method of every instance, each as likely as the others.
		std::vector<CallTarget> targets;
		const auto add_targets = [&](const std::string &p_class, const Variant &p_instance) {
			for (const test_host::MethodRecord &method : loaded.methods.at(p_class)) {
				targets.push_back({ p_class, p_instance, &method });
			}
		};
		for (const std::string &name : loaded.classes) {
			for (int copy = 0; copy < 2; copy++) {
				const Variant instance = test_host::Engine::create(name);
				pool.extension_objects.push_back(instance);
				add_targets(name, instance);
			}
		}
		// An Argon2id job takes a tenth of a second and 64 MiB: one session in sixteen may start them.
		const bool password_jobs = p_bytes.chance(16);

		const size_t steps = 1 + p_bytes.below(48);
		for (size_t step = 0; step < steps && !p_bytes.empty() && !targets.empty(); step++) {
			const auto [class_name, instance, method_record] = targets[p_bytes.below(targets.size())];
			const test_host::MethodRecord &method = *method_record;
			if ((!password_jobs && (method.name == "start_hash" || method.name == "start_verify")) || skipped(method.name)) {
				continue;
			}
			if (p_bytes.chance(8)) {
				run_path_logic_step(p_bytes, values, report.faults);
				if (!report.faults.empty()) {
					return report;
				}
			}
			const std::vector<Variant> arguments = arguments_for(method, p_bytes, values);
			std::vector<const Variant *> pointers;
			for (const Variant &argument : arguments) {
				pointers.push_back(&argument);
			}
			const test_host::CallResult result = test_host::Engine::call_with(instance, StringName(method.name.c_str()), pointers.data(), int(pointers.size()));
			report.calls++;
			if (tracing()) {
				std::fprintf(stderr, "call %s.%s(%s) -> %s [objects %zu]\n", class_name.c_str(), method.name.c_str(), describe(arguments).c_str(), Variant(result.value).stringify().utf8().get_data(), test_host::live_object_count());
			}
			call_counts()[class_name + "." + method.name]++;
			if (!log.empty()) {
				for (const std::string &message : log.messages()) {
					report.faults.push_back(class_name + "." + method.name + ": the engine printed: " + message);
				}
				return report;
			}
			if (result.value.get_type() != Variant::NIL && pool.results.size() < 64) {
				pool.results.push_back(result.value);
			}
			// An object a call made (a walk, a snapshot) takes calls of its own from then on.
			if (Object *made = result.value.get_validated_object(); made != nullptr && loaded.methods.count(made->get_class().utf8().get_data()) != 0) {
				add_targets(made->get_class().utf8().get_data(), result.value);
			}
			if (p_bytes.chance(16)) {
				stand_in::flush_frame();
			}
		}
	}
	stand_in::flush_frame();
	if (!log.empty()) {
		for (const std::string &message : log.messages()) {
			report.faults.push_back("at the end of the session the engine printed: " + message);
		}
	}
	const size_t objects_after = test_host::live_object_count();
	if (objects_after != objects_before) {
		report.faults.push_back("objects alive before the session: " + std::to_string(objects_before) + ", after: " + std::to_string(objects_after));
	}
	return report;
}

} // namespace fuzz
