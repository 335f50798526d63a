// The window front-end, when this build has one.
#pragma once

#include <memory>
#include <string>

#include "pc/frontend.h"

namespace pc {

class Machine;

// Null with `error` set when no window can be opened (no display, no video driver).
std::unique_ptr<Frontend> OpenWindowFrontend(Machine& machine, std::string& error);

}  // namespace pc
