#pragma once

// Every builtin value type of the engine, as godot-cpp gathers them.

#include "godot_cpp/variant/callable.hpp"
#include "godot_cpp/variant/char_string.hpp"
#include "godot_cpp/variant/rid.hpp"
#include "godot_cpp/variant/typed_array.hpp"
#include "godot_cpp/variant/variant.hpp"
