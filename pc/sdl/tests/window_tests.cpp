#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/machine.h"
#include "pc/sdl/tests/sdl_events.h"
#include "pc/sdl/window.h"
#include "pc/sdl/window_frontend.h"

namespace pc {
namespace {

// A framed box with coloured text and a blinking cell, written straight into the text page as
// the program's toolkit does.
void DrawBox(Machine& machine) {
  machine.video.LoadFont8x8();
  uint8_t* page = machine.video.TextPage();
  auto put = [&](int x, int y, uint8_t character, uint8_t attribute) {
    page[(y * 80 + x) * 2] = character;
    page[(y * 80 + x) * 2 + 1] = attribute;
  };
  const int left = 24, top = 23, width = 32, height = 3;
  for (int x = left; x <= left + width + 1; ++x) {
    for (int y = top; y <= top + height + 1; ++y) put(x, y, ' ', 0x1F);
    put(x, top, 0xCD, 0x1F);
    put(x, top + height + 1, 0xCD, 0x1F);
  }
  for (int y = top; y <= top + height + 1; ++y) {
    put(left, y, 0xBA, 0x1F);
    put(left + width + 1, y, 0xBA, 0x1F);
  }
  put(left, top, 0xC9, 0x1F);
  put(left + width + 1, top, 0xBB, 0x1F);
  put(left, top + height + 1, 0xC8, 0x1F);
  put(left + width + 1, top + height + 1, 0xBC, 0x1F);
  const char* text = "Downloading Samples...";
  for (int i = 0; text[i]; ++i) put(left + 6 + i, top + 2, uint8_t(text[i]), 0x9E);
}

// The window's pixel at picture pixel (x, y) of the 640x400 frame.
uint32_t WindowPixel(const Frame& window, const SDL_Rect& picture, int scale, int x, int y) {
  return window.pixels[size_t(picture.y + y * scale) * window.width + picture.x + x * scale];
}

// Every pixel of one 8x8 cell of the frame, as the window shows it, at every scaled copy.
void ExpectCellShown(const Frame& window, const WindowFrontend& frontend, const Frame& frame,
                     int column, int row) {
  const int scale = frontend.Scale();
  const SDL_Rect picture = frontend.PictureRect();
  for (int y = row * 8; y < row * 8 + 8; ++y) {
    for (int x = column * 8; x < column * 8 + 8; ++x) {
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          uint32_t shown = window.pixels[size_t(picture.y + y * scale + dy) * window.width +
                                         picture.x + x * scale + dx];
          ASSERT_EQ(shown, frame.pixels[size_t(y) * 640 + x])
              << "cell " << column << "," << row << " pixel " << x << "," << y;
        }
      }
    }
  }
}

class HeadlessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    owned = CreateWindowFrontend(machine, error);
    ASSERT_TRUE(owned) << error;
    window = static_cast<WindowFrontend*>(owned.get());
    machine.SetFrontend(window);
  }
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  Machine machine;
  std::unique_ptr<Frontend> owned;
  WindowFrontend* window = nullptr;
};

TEST_F(HeadlessWindow, OpensAndShowsTheRenderersPixels) {
  DrawBox(machine);
  window->SetBlinkClock([] { return uint64_t(0); });
  window->PresentNow();
  Frame shown, expected;
  std::string error;
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  Render(TakeSnapshot(machine.video), true, expected);
  ExpectCellShown(shown, *window, expected, 24, 23);  // ╔
  ExpectCellShown(shown, *window, expected, 30, 25);  // 'D', blinking
}

TEST_F(HeadlessWindow, KeysReachTheQueueAndWaitForKeyReturns) {
  Push(KeyDown('x', SDL_SCANCODE_X, KMOD_LALT));
  window->WaitForKey(machine);
  BiosKey key;
  ASSERT_TRUE(machine.keyboard.Pop(key));
  EXPECT_EQ(key, (BiosKey{0x00, 0x2D}));  // Alt+X
}

TEST_F(HeadlessWindow, AltEnterBelongsToTheWindow) {
  Push(KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
  Push(KeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
  window->WaitForKey(machine);
  BiosKey key;
  ASSERT_TRUE(machine.keyboard.Pop(key));
  EXPECT_EQ(key, (BiosKey{0x1B, 0x01}));
  EXPECT_FALSE(machine.keyboard.Available());
}

TEST_F(HeadlessWindow, HeldModifiersShowInTheFlagByteWithoutAKey) {
  SDL_SetModState(KMOD_LALT);
  window->Pump();
  EXPECT_EQ(machine.keyboard.ShiftFlags() & 0x0F, kAlt);
  SDL_SetModState(KMOD_RSHIFT);
  window->Pump();
  EXPECT_EQ(machine.keyboard.ShiftFlags() & 0x0F, kRightShift);
  SDL_SetModState(KMOD_NONE);
  window->Pump();
  EXPECT_EQ(machine.keyboard.ShiftFlags() & 0x0F, 0);
  EXPECT_FALSE(machine.keyboard.Available());
}

TEST_F(HeadlessWindow, ClosingTheWindowAsksTheMachineToClose) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  window->WaitForKey(machine);  // returns: the machine's ReadKey runs the close handler
  EXPECT_TRUE(machine.CloseRequested());
}

TEST_F(HeadlessWindow, KeysTypedWhileAChildRunsAreDropped) {
  window->ChildStarting(machine);
  Push(KeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
  window->Pump();
  EXPECT_FALSE(machine.keyboard.Available());
  Push(KeyDown(SDLK_F1, SDL_SCANCODE_F1));  // still pending when the child ends
  window->ChildEnded(machine);
  window->Pump();
  EXPECT_FALSE(machine.keyboard.Available());
  Push(KeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
  window->Pump();
  EXPECT_TRUE(machine.keyboard.Available());
}

TEST_F(HeadlessWindow, AChildStartsWithTheScreenShownAndItsBlinkingTextVisible) {
  // Nothing is drawn while a child runs, so what stood on screen when it started must already
  // be in the window, blinking text in its visible phase ("Downloading Samples...").
  DrawBox(machine);
  window->SetBlinkClock([] { return uint64_t(300); });  // the invisible phase
  window->ChildStarting(machine);
  Frame shown, expected;
  std::string error;
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  Render(TakeSnapshot(machine.video), true, expected);
  ExpectCellShown(shown, *window, expected, 30, 25);  // 'D', blinking
  window->ChildEnded(machine);
}

TEST_F(HeadlessWindow, WhileAChildRunsTheWindowShowsChangesAndDropsKeysAndQuits) {
  // A shell can run for hours: the window still answers its events and shows what the
  // screen holds (the program wrote where the shell went), without taking keys.
  window->ChildStarting(machine);
  DrawBox(machine);
  Push(KeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
  SDL_Event quit{};
  quit.type = SDL_QUIT;  // what the terminal's Ctrl+C turns into
  Push(quit);
  Frame expected;
  Render(TakeSnapshot(machine.video), true, expected);
  Frame shown;
  std::string error;
  // Each call waits at most its share for events; a frame is due within a few.
  for (int call = 0; call < 20; ++call) ASSERT_TRUE(window->ChildRunning(machine));
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  ExpectCellShown(shown, *window, expected, 24, 23);  // ╔
  EXPECT_FALSE(machine.keyboard.Available());
  EXPECT_FALSE(machine.CloseRequested());
  window->ChildEnded(machine);
}

TEST_F(HeadlessWindow, ReadKeyWaitsThroughTheFrontend) {
  // The main flow's own path: the lock is released around the wait and the key comes back.
  machine.EnterMainFlow();
  Push(KeyDown(SDLK_F2, SDL_SCANCODE_F2, KMOD_LCTRL));
  BiosKey key = machine.ReadKey();
  machine.LeaveMainFlow();
  EXPECT_EQ(key, (BiosKey{0x00, 0x5F}));  // Ctrl+F2
}

TEST_F(HeadlessWindow, Mode13hFillsThePictureDoubled) {
  machine.video.SetMode(kGraphicsMode);
  machine.ports.Out(Vga::kDacWriteIndexPort, 9);
  for (uint8_t component : {63, 0, 21}) machine.ports.Out(Vga::kDacDataPort, component);
  machine.video.GraphicsFrame()[199 * 320 + 319] = 9;  // the last pixel
  window->PresentNow();
  Frame shown;
  std::string error;
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  const int scale = window->Scale();
  const SDL_Rect picture = window->PictureRect();
  EXPECT_EQ(WindowPixel(shown, picture, scale, 639, 399), 0xFF0055u);
  EXPECT_EQ(WindowPixel(shown, picture, scale, 638, 398), 0xFF0055u);
  EXPECT_EQ(WindowPixel(shown, picture, scale, 637, 399), 0u);
}

TEST(WindowWithoutDisplay, FailsWithAMessage) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  Machine machine;
  std::string error;
  std::unique_ptr<Frontend> frontend = CreateWindowFrontend(machine, error);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_FALSE(frontend);
  EXPECT_NE(error.find("window"), std::string::npos) << error;
}

// Under Xvfb: a real X window, resized by the test.
class XvfbWindow : public HeadlessWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("NOTEWRIGHT_XVFB")) GTEST_SKIP() << "runs under xvfb-run (see CMakeLists)";
    // Only an X window will do: without this SDL would fall back to an offscreen one.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    owned = CreateWindowFrontend(machine, error);
    ASSERT_TRUE(owned) << error;
    window = static_cast<WindowFrontend*>(owned.get());
    machine.SetFrontend(window);
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  }
  // Lets the X server apply a change and the window hear of it.
  void Settle() {
    for (int i = 0; i < 20; ++i) {
      SDL_Delay(10);
      window->Pump();
    }
  }
};

TEST_F(XvfbWindow, FrameGlyphAndBlinkingCellOnScreenAndInPng) {
  DrawBox(machine);
  uint64_t clockMs = 0;  // blink on
  window->SetBlinkClock([&] { return clockMs; });
  Settle();
  window->PresentNow();
  Frame shown, frame;
  std::string error;
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  Render(TakeSnapshot(machine.video), true, frame);
  ExpectCellShown(shown, *window, frame, 24, 23);  // ╔
  ExpectCellShown(shown, *window, frame, 25, 23);  // ═
  ExpectCellShown(shown, *window, frame, 30, 25);  // 'D', blinking, on

  // 'D' in yellow (0x9E) is visible now...
  const int scale = window->Scale();
  const SDL_Rect picture = window->PictureRect();
  int yellow = 0;
  for (int y = 25 * 8; y < 26 * 8; ++y) {
    for (int x = 30 * 8; x < 31 * 8; ++x) {
      yellow += WindowPixel(shown, picture, scale, x, y) == 0xFFFF55;
    }
  }
  EXPECT_GT(yellow, 8);

  // ... and in the off phase the cell is all blue background, its neighbours unchanged.
  clockMs = 16 * 1000 / 70 + 5;
  window->PresentNow();
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  for (int y = 25 * 8; y < 26 * 8; ++y) {
    for (int x = 30 * 8; x < 31 * 8; ++x) {
      ASSERT_EQ(WindowPixel(shown, picture, scale, x, y), 0x0000AAu) << x << "," << y;
    }
  }
  ExpectCellShown(shown, *window, frame, 24, 23);

  // The PNG the renderer writes holds the same pixels as the window, read back by a decoder
  // of its own (Python's zlib and the PNG rules), not by the library that wrote it.
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  std::filesystem::path png = std::filesystem::temp_directory_path() / "xvfb_window_shot.png";
  std::filesystem::path raw = std::filesystem::temp_directory_path() / "xvfb_window_shot.raw";
  ASSERT_TRUE(WritePng(frame, png.string(), error)) << error;
  std::string command =
      "/usr/bin/python3 '" NOTEWRIGHT_PNG_DECODER "' '" + png.string() + "' '" + raw.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(raw, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 8 + frame.pixels.size() * 3);
  EXPECT_EQ(int(bytes[0] | bytes[1] << 8 | bytes[2] << 16), frame.width);
  EXPECT_EQ(int(bytes[4] | bytes[5] << 8 | bytes[6] << 16), frame.height);
  size_t differing = 0;
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    uint32_t decoded = uint32_t(bytes[8 + i * 3]) << 16 | bytes[9 + i * 3] << 8 | bytes[10 + i * 3];
    differing += decoded != (frame.pixels[i] & 0xFFFFFF);
  }
  EXPECT_EQ(differing, 0u);
  std::filesystem::remove(png);
  std::filesystem::remove(raw);
}

TEST_F(XvfbWindow, ResizedWindowKeepsAWholeFactorLetterboxed) {
  DrawBox(machine);
  window->SetBlinkClock([] { return uint64_t(0); });
  SDL_SetWindowSize(window->Window(), 1300, 900);
  Settle();
  window->PresentNow();
  Frame shown, frame;
  std::string error;
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  ASSERT_EQ(shown.width, 1300);
  ASSERT_EQ(shown.height, 900);
  EXPECT_EQ(window->Scale(), 2);
  EXPECT_EQ(window->PictureRect().x, 10);
  EXPECT_EQ(window->PictureRect().y, 50);
  Render(TakeSnapshot(machine.video), true, frame);
  ExpectCellShown(shown, *window, frame, 24, 23);
  ExpectCellShown(shown, *window, frame, 79, 49);
  // Black bars around the picture.
  EXPECT_EQ(shown.pixels[0], 0u);
  EXPECT_EQ(shown.pixels[size_t(899) * 1300 + 1299], 0u);
  EXPECT_EQ(shown.pixels[size_t(450) * 1300 + 5], 0u);

  // Shrunk below 2x but above 1x: back to 1.
  SDL_SetWindowSize(window->Window(), 1000, 700);
  Settle();
  window->PresentNow();
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  EXPECT_EQ(window->Scale(), 1);
  ExpectCellShown(shown, *window, frame, 24, 23);
}

}  // namespace
}  // namespace pc
