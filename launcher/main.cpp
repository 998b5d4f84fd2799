// MirnOstrel: the portable launcher of the game.

#include "launch_engine.hpp"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
	mirn::launch_engine();
}
