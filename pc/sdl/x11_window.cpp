/*
 * Reaches through SDL to the Xlib window beneath, to tell whether a window manager runs, to place
 * the window and to set its title. The three entry points first call X11Of, which hands out SDL's
 * own display connection and window id, and they change nothing when it fails. The connection
 * stays SDL's, so it is not closed here.
 */
#include "pc/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstring>

namespace pc {
namespace {

bool X11Of(SDL_Window* window, Display*& display, Window& xwindow) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version to know the struct's layout, and fails without it.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display != nullptr;
}

}  // namespace

bool UnmanagedX11Window(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  // An EWMH window manager names its check window on the root window.
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  // The lookup does not create the atom, so None means no client has named it on this server.
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* value = nullptr;
  int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                  XA_WINDOW, &type, &format, &items, &after, &value);
  // An absent property also returns Success, with type None and no items, so status alone proves
  // nothing.
  bool managed = status == Success && type == XA_WINDOW && items == 1;
  if (value) XFree(value);
  return !managed;
}

void PlaceX11Window(SDL_Window* window, const SDL_Rect& area) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow) || area.w <= 0 || area.h <= 0) return;
  XMoveResizeWindow(display, xwindow, area.x, area.y, unsigned(area.w), unsigned(area.h));
  XRaiseWindow(display, xwindow);
  // SDL hears of the new geometry from the server's answer, as after any other resize.
  XSync(display, False);
}

bool SetX11WindowTitle(SDL_Window* window, const char* utf8) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
  const int length = int(std::strlen(utf8));
  Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False), utf8String, 8,
                  PropModeReplace, bytes, length);
  // WM_NAME in the form the ICCCM asks for: Latin-1 where it suffices, compound text beyond.
  XTextProperty text{};
  char* list[] = {const_cast<char*>(utf8)};
  // A positive result counts unconvertible characters, but text is still filled: 2 goes in here,
  // XNoMemory (-1) to the fallback.
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &text) >= Success) {
    XSetWMName(display, xwindow, &text);
    XFree(text.value);
  } else {
    XChangeProperty(display, xwindow, XA_WM_NAME, utf8String, 8, PropModeReplace, bytes, length);
  }
  XFlush(display);
  return true;
}

}  // namespace pc
