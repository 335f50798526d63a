// What an X server shows and says, read from outside the program as a user's tools see it: the
// root window's pixels through xwd, a window's title through xprop. For the window tests that
// run under Xvfb.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The whole screen of $DISPLAY through `xwd -root`; false with `error` when it cannot be read.
bool ReadXScreen(ScreenImage& out, std::string& error);

// The title of the X window `windowId` (_NET_WM_NAME, else WM_NAME) through `xprop`, as UTF-8;
// false with `error` when it cannot be read.
bool ReadXWindowTitle(unsigned long windowId, std::string& title, std::string& error);

// The X window whose WM_CLASS class is `windowClass` (SDL names it after SDL_VIDEO_X11_WMCLASS)
// among the root window's children, through `xwininfo`; false when there is none yet.
bool FindXWindowByClass(const std::string& windowClass, unsigned long& windowId);

}  // namespace pc
