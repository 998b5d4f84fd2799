#pragma once

// godot-cpp's pointer-call conversions. The stand-in calls bound methods through Variants only.

#include <godot_cpp/core/binder_common.hpp>
