// Builds without the SDL2 front-end: a window is never available.
#include "pc/sdl/window_open.h"

namespace pc {

bool NoDisplayInEnvironment() {
  return true;
}

std::unique_ptr<Frontend> OpenWindowFrontend(Machine&, std::string& error) {
  error = "this build has no window front-end; set NOTEWRIGHT_DRIVE to run from a script";
  return nullptr;
}

}  // namespace pc
