// OpenWindowFrontend of builds with SDL2: whether a window can be seen at all, then the window.
#include "pc/sdl/window_open.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "pc/sdl/window.h"

namespace pc {
namespace {

constexpr const char* kNoDisplay =
    "no display (set DISPLAY or WAYLAND_DISPLAY, or run a script with NOTEWRIGHT_DRIVE)";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// SDL falls back to a driver that shows nothing when there is no display. A program nobody
// can see would wait for keys nobody can type, so that counts as no window, unless the user
// asked for a driver by name.
bool InvisibleByDefault() {
  if (Set("SDL_VIDEODRIVER")) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool NoDisplayInEnvironment() {
  return !Set("SDL_VIDEODRIVER") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY");
}

std::unique_ptr<Frontend> OpenWindowFrontend(Machine& machine, std::string& error) {
  if (NoDisplayInEnvironment()) {
    error = kNoDisplay;
    return nullptr;
  }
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
