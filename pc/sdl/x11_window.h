// What SDL leaves undone for an X window. Full screen on an X server with no window manager:
// SDL asks the window manager to make its window cover the display and takes the display's size
// for granted; with nobody to answer, the X window keeps its size and place and the picture,
// laid out for the display, comes out shifted and clipped. And the title: SDL converts it
// through the C library's locale, which a program that never sets one has as plain ASCII, so
// a title beyond ASCII arrives garbled or not at all.
#pragma once

#include <SDL.h>

namespace pc {

// True when `window` is an X11 window and no window manager (one that says so, as every
// EWMH window manager does) runs on its display.
bool UnmanagedX11Window(SDL_Window* window);

// Moves and resizes the X window to `area` (screen pixels) and waits until the server has
// done it.
void PlaceX11Window(SDL_Window* window, const SDL_Rect& area);

// Sets the X window's title (_NET_WM_NAME, and WM_NAME for window managers without it) from
// UTF-8 text, whatever the locale. False when `window` is no X11 window.
bool SetX11WindowTitle(SDL_Window* window, const char* utf8);

}  // namespace pc
