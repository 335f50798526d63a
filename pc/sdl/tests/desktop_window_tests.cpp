// The window as the X server shows it, read from outside (xwd, xprop), under Xvfb with no
// window manager: what a user sees, not what the window believes it holds.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "pc/machine.h"
#include "pc/sdl/tests/sdl_events.h"
#include "pc/sdl/tests/x_screen.h"
#include "pc/sdl/window.h"
#include "pc/sdl/window_frontend.h"

namespace pc {
namespace {

class XScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("NOTEWRIGHT_XVFB")) GTEST_SKIP() << "runs under xvfb-run (see CMakeLists)";
    if (std::system("command -v xwd >/dev/null && command -v xprop >/dev/null") != 0) {
      GTEST_SKIP() << "needs xwd (x11-apps) and xprop (x11-utils)";
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    owned = CreateWindowFrontend(machine, error);
    ASSERT_TRUE(owned) << error;
    window = static_cast<WindowFrontend*>(owned.get());
    machine.SetFrontend(window);
    window->SetBlinkClock([] { return uint64_t(0); });
  }
  void TearDown() override { machine.SetFrontend(nullptr); }
  // Lets the X server apply a change, the window hear of it and draw what it must.
  void Settle() {
    for (int i = 0; i < 30; ++i) {
      SDL_Delay(10);
      window->Pump();
    }
    window->PresentNow();
    SDL_Delay(50);
  }
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  Machine machine;
  std::unique_ptr<Frontend> owned;
  WindowFrontend* window = nullptr;
};

// Four corner cells of the 80x50 screen in four colours: on screen they say where the
// picture's corners are.
void PaintCorners(Machine& machine) {
  machine.video.LoadFont8x8();
  uint8_t* page = machine.video.TextPage();
  auto fill = [&](int column, int row, uint8_t attribute) {
    page[(row * 80 + column) * 2] = 0xDB;  // the full block: the cell is its foreground
    page[(row * 80 + column) * 2 + 1] = attribute;
  };
  fill(0, 0, 0x0C);    // bright red
  fill(79, 0, 0x0A);   // bright green
  fill(0, 49, 0x09);   // bright blue
  fill(79, 49, 0x0E);  // yellow
}

// The screen at the four corners of a picture of factor `scale` whose top left lies at
// (left, top) in screen pixels, with the pixels just outside it: black.
void ExpectPictureAt(const ScreenImage& screen, int left, int top, int scale) {
  const int right = left + 640 * scale - 1, bottom = top + 400 * scale - 1;
  ASSERT_GE(left, 0);
  ASSERT_GE(top, 0);
  ASSERT_LT(right, screen.width);
  ASSERT_LT(bottom, screen.height);
  EXPECT_EQ(screen.At(left, top), 0xFF5555u);
  EXPECT_EQ(screen.At(right, top), 0x55FF55u);
  EXPECT_EQ(screen.At(left, bottom), 0x5555FFu);
  EXPECT_EQ(screen.At(right, bottom), 0xFFFF55u);
  if (left > 0) {
    EXPECT_EQ(screen.At(left - 1, top), 0u);
  }
  if (top > 0) {
    EXPECT_EQ(screen.At(left, top - 1), 0u);
  }
  if (right + 1 < screen.width) {
    EXPECT_EQ(screen.At(right + 1, bottom), 0u);
  }
  if (bottom + 1 < screen.height) {
    EXPECT_EQ(screen.At(right, bottom + 1), 0u);
  }
}

// With no window manager nobody places a full-screen window: Alt+Enter must put the picture
// in the middle of the screen itself, and going back must show the whole picture where the
// window is.
TEST_F(XScreen, AltEnterCentresThePictureAndGoingBackShowsItWhole) {
  PaintCorners(machine);
  Settle();
  SDL_Rect display;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
  ScreenImage screen;
  std::string error;
  auto windowed = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_FALSE(window->Fullscreen());
    int x = 0, y = 0;
    SDL_GetWindowPosition(window->Window(), &x, &y);
    ASSERT_TRUE(ReadXScreen(screen, error)) << error;
    ExpectPictureAt(screen, x + window->PictureRect().x, y + window->PictureRect().y,
                    window->Scale());
  };
  windowed("before");

  Push(KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
  Settle();
  {
    SCOPED_TRACE("full screen");
    EXPECT_TRUE(window->Fullscreen());
    ASSERT_TRUE(ReadXScreen(screen, error)) << error;
    const int scale = std::max(1, std::min(display.w / 640, display.h / 400));
    ExpectPictureAt(screen, (display.w - 640 * scale) / 2, (display.h - 400 * scale) / 2, scale);
  }

  Push(KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
  Settle();
  windowed("after");
}

}  // namespace
}  // namespace pc
