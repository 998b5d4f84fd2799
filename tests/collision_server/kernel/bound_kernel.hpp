#pragma once

// A test with a fresh OstrelCollisionKernel made through the test host, as a script makes one, and
// a watch on the engine log: the kernel prints nothing.

#include <test_host/engine.hpp>
#include <test_host/engine_log.hpp>

#include <godot_cpp/variant/variant.hpp>

#include <gdextension_interface.h>
#include <gtest/gtest.h>

extern "C" GDExtensionBool ostrel_collision_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace kernel_test {

class BoundKernel : public testing::Test {
protected:
	void SetUp() override {
		engine.initialize_all();
		kernel = test_host::Engine::create("OstrelCollisionKernel");
		ASSERT_EQ(kernel.get_type(), godot::Variant::OBJECT);
	}

	test_host::Engine engine{ ostrel_collision_init };
	godot::Variant kernel;
	test_host::LogWatch log;
};

} // namespace kernel_test
