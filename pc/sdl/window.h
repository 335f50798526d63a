// The window front-end: the machine's display in an SDL2 window, host keys as BIOS keystrokes.
#pragma once

#include <memory>
#include <string>

#include "pc/frontend.h"

namespace pc {

class Machine;

// Opens the window and installs nothing yet (the runner calls Machine::SetFrontend). Returns
// nullptr with `error` saying why when no display can be opened. Works with the dummy video
// driver (SDL_VIDEODRIVER=dummy) for headless runs.
std::unique_ptr<Frontend> CreateWindowFrontend(Machine& machine, std::string& error);

}  // namespace pc
