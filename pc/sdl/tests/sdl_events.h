// Host events as the window front-end receives them, for its tests.
#pragma once

#include <SDL.h>

namespace pc {

inline SDL_Event KeyDown(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  return event;
}

inline SDL_Event KeyUp(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = 0) {
  SDL_Event event = KeyDown(sym, scancode, mod);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  return event;
}

}  // namespace pc
