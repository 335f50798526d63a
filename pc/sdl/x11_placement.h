// Full screen on an X server with no window manager. SDL asks the window manager to make its
// window cover the display and takes the display's size for granted; with nobody to answer,
// the X window keeps its size and place and the picture, laid out for the display, comes out
// shifted and clipped. These place the X window themselves when nobody else will.
#pragma once

#include <SDL.h>

namespace pc {

// True when `window` is an X11 window and no window manager (one that says so, as every
// EWMH window manager does) runs on its display.
bool UnmanagedX11Window(SDL_Window* window);

// Moves and resizes the X window to `area` (screen pixels) and waits until the server has
// done it.
void PlaceX11Window(SDL_Window* window, const SDL_Rect& area);

}  // namespace pc
