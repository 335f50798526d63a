// The window front-end, when this build has one (window_open.cpp; without SDL2,
// pc/host/window_none.cpp says that no window can open).
#pragma once

#include <memory>
#include <string>

#include "pc/frontend.h"

namespace pc {

class Machine;

// Null with `error` set when no window can be opened (no display, no video driver).
std::unique_ptr<Frontend> OpenWindowFrontend(Machine& machine, std::string& error);

}  // namespace pc
