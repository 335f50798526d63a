// The window front-end, when this build has one (window_open.cpp; without SDL2,
// pc/host/window_none.cpp says that no window can open).
#pragma once

#include <memory>
#include <string>

#include "pc/frontend.h"

namespace pc {

class Machine;

// True when the environment names no display a window could open on (no DISPLAY,
// WAYLAND_DISPLAY or SDL_VIDEODRIVER): the program then need not even try.
bool NoDisplayInEnvironment();

// Null with `error` set when no window can be opened (no display, no video driver).
std::unique_ptr<Frontend> OpenWindowFrontend(Machine& machine, std::string& error);

}  // namespace pc
