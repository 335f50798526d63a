// Builds with the SDL2 front-end.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "pc/host/window_choice.h"
#include "pc/sdl/window.h"

namespace pc {
namespace {

constexpr const char* kNoDisplay =
    "no display (set DISPLAY or WAYLAND_DISPLAY, or run a script with NOTEWRIGHT_DRIVE)";

// SDL falls back to a driver that shows nothing when there is no display. A program nobody
// can see would wait for keys nobody can type, so that counts as no window, unless the user
// asked for such a driver by name.
bool InvisibleByDefault() {
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (requested && *requested) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

std::unique_ptr<Frontend> OpenWindowFrontend(Machine& machine, std::string& error) {
  std::unique_ptr<Frontend> window = CreateWindowFrontend(machine, error);
  if (!window) {
    error += "; " + std::string(kNoDisplay);
    return nullptr;
  }
  if (InvisibleByDefault()) {
    window.reset();
    error = kNoDisplay;
    return nullptr;
  }
  return window;
}

}  // namespace pc
