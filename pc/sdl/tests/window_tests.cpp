#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// A MIDI message from the input backend's thread wakes the wait for a key; the machine hands it
// to the program's handler in the main flow with the lock held, and the wait goes on until a key.
TEST_F(HeadlessWindow, MidiInputWakesTheWaitAndReachesTheHandler) {
  std::vector<MidiInEvent> handled;
  machine.SetMidiInputHandler([&](const MidiInEvent& event) {
    EXPECT_TRUE(machine.MainFlowHoldsLock());
    handled.push_back(event);
    if (handled.size() == 2) machine.keyboard.Push(BiosKey{'m', 0x32});
  });
  std::thread keyboard([&] {
    for (uint8_t key : {0x3C, 0x3E}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      MidiInEvent event;
      event.length = 3;
      event.bytes = {0x90, key, 0x40};
      machine.midiIn.Push(event);
      machine.midiIn.Wake();
    }
  });
  machine.EnterMainFlow();
  BiosKey key = machine.ReadKey();
  machine.LeaveMainFlow();
  keyboard.join();
  EXPECT_EQ(key, (BiosKey{'m', 0x32}));
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[0].bytes[1], 0x3C);
  EXPECT_EQ(handled[1].bytes[1], 0x3E);
}

// A keystroke carries its physical key, which stays held from its key-down to its key-up, for
// the typed text's path and the key event's alike; a window that loses the keyboard lets every
// key go.
TEST_F(HeadlessWindow, AKeyIsHeldFromItsDownToItsUp) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.text[0] = 'a';
  Push(KeyDown('a', SDL_SCANCODE_A));
  Push(text);
  window->WaitForKey(machine);
  BiosKey a;
  ASSERT_TRUE(machine.keyboard.Pop(a));
  EXPECT_EQ(a, (BiosKey{'a', 0x1E}));
  ASSERT_NE(a.hostKey, 0);
  Push(KeyDown(SDLK_F1, SDL_SCANCODE_F1));
  window->WaitForKey(machine);
  BiosKey f1;
  ASSERT_TRUE(machine.keyboard.Pop(f1));
  ASSERT_NE(f1.hostKey, 0);
  EXPECT_NE(f1.hostKey, a.hostKey);
  EXPECT_TRUE(machine.keyboard.KeyHeld(a.hostKey));
  EXPECT_TRUE(machine.keyboard.KeyHeld(f1.hostKey));

  Push(KeyUp('a', SDL_SCANCODE_A));
  window->Pump();
  EXPECT_FALSE(machine.keyboard.KeyHeld(a.hostKey));
  EXPECT_TRUE(machine.keyboard.KeyHeld(f1.hostKey));
  EXPECT_FALSE(machine.keyboard.Available());  // letting go types nothing

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Push(focus);
  window->Pump();
  EXPECT_FALSE(machine.keyboard.KeyHeld(f1.hostKey));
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

// Every pixel of the window against the renderer's frame: the picture scaled by the window's
// factor (twice that for mode 13h) at its place, black all around it.
void ExpectWindowShows(const Frame& window, const WindowFrontend& frontend, const Frame& frame) {
  const int factor = frontend.Scale() * (640 / frame.width);
  const SDL_Rect picture = frontend.PictureRect();
  size_t wrong = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      int px = x - picture.x, py = y - picture.y;
      bool inside = px >= 0 && py >= 0 && px < picture.w && py < picture.h;
      uint32_t expected =
          inside ? frame.pixels[size_t(py / factor) * frame.width + px / factor] : 0;
      if (window.pixels[size_t(y) * window.width + x] == expected) continue;
      if (wrong++ == 0) firstX = x, firstY = y;
    }
  }
  EXPECT_EQ(wrong, 0u) << "first wrong window pixel at " << firstX << "," << firstY;
}

// Draws a screen, then changes it in every way the display changes, the window presenting and
// compared with the renderer's frame after each. Drawing into the surface sends only what
// changed since the last frame: each change must reach the window whole, wherever it is, and
// leave the rest as it was.
void ExpectEveryChangePresented(Machine& machine, WindowFrontend& window, uint64_t& clockMs) {
  auto presented = [&](const char* what) {
    SCOPED_TRACE(what);
    window.PresentNow();
    Frame shown, expected;
    std::string error;
    ASSERT_TRUE(window.ReadWindow(shown, error)) << error;
    Render(TakeSnapshot(machine.video), BlinkPhaseAt(clockMs), expected);
    ExpectWindowShows(shown, window, expected);
  };
  DrawBox(machine);
  presented("first frame");
  uint8_t* page = machine.video.TextPage();
  auto cell = [&](int row, int column) { return page + (row * 80 + column) * 2; };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"top left cell", [&] { cell(0, 0)[0] = 'A', cell(0, 0)[1] = 0x4F; }},
      {"bottom right cell", [&] { cell(49, 79)[0] = 0xDB, cell(49, 79)[1] = 0x0A; }},
      {"cells far apart",
       [&] { cell(3, 40)[0] = 'x', cell(40, 2)[1] = 0x70, cell(41, 77)[0] = '#'; }},
      {"neighbouring rows", [&] { cell(12, 5)[0] = 'q', cell(13, 70)[0] = 'p'; }},
      {"background only", [&] { cell(10, 10)[1] = 0x20; }},
      {"blinking text off", [&] { clockMs = 16 * 1000 / 70 + 5; }},
      {"blinking cell written while off", [&] { cell(25, 40)[0] = 'Q', cell(25, 40)[1] = 0x8C; }},
      {"blinking text on", [&] { clockMs = 2 * 16 * 1000 / 70 + 5; }},
      {"cursor moved", [&] { machine.video.SetCursorPosition(30, 70); }},
      {"cursor a block", [&] { machine.video.SetCursorShape(0, 7); }},
      {"cursor hidden", [&] { machine.video.SetCursorShape(0x20, 0); }},
      {"cursor back, moved",
       [&] {
         machine.video.SetCursorShape(6, 7);
         machine.video.SetCursorPosition(49, 0);
       }},
      {"25 rows of 8x16",
       [&] {
         machine.video.SetMode(kTextMode);
         cell(24, 79)[0] = 'Z', cell(24, 79)[1] = 0x1E;
       }},
      {"a cell of 8x16", [&] { cell(12, 40)[0] = 'M'; }},
      {"cursor at 25 rows", [&] { machine.video.SetCursorPosition(24, 78); }},
      {"mode 13h",
       [&] {
         machine.video.SetMode(kGraphicsMode);
         machine.ports.Out(Vga::kDacWriteIndexPort, 9);
         for (uint8_t component : {63, 0, 21}) machine.ports.Out(Vga::kDacDataPort, component);
         machine.video.GraphicsFrame()[199 * 320 + 319] = 9;
         machine.video.GraphicsFrame()[0] = 9;
       }},
      {"one mode 13h pixel", [&] { machine.video.GraphicsFrame()[100 * 320 + 160] = 9; }},
      {"palette entry",
       [&] {
         machine.ports.Out(Vga::kDacWriteIndexPort, 9);
         for (uint8_t component : {0, 63, 63}) machine.ports.Out(Vga::kDacDataPort, component);
       }},
      {"text again", [&] { machine.video.SetMode(kTextMode); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    presented(what);
  }
}

// The largest whole factor of 640x400 that fits.
int WholeScaleOf(int width, int height) {
  return std::max(1, std::min(width / 640, height / 400));
}

// Both ways of drawing, each in a headless window.
class WindowDrawing : public ::testing::TestWithParam<WindowFrontend::Drawing> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window = std::make_unique<WindowFrontend>(machine, GetParam());
    std::string error;
    ASSERT_TRUE(window->Open(error)) << error;
    ASSERT_EQ(window->DrawingUsed(), GetParam());
    window->SetBlinkClock([this] { return clockMs; });
    machine.SetFrontend(window.get());
  }
  void TearDown() override { machine.SetFrontend(nullptr); }
  Machine machine;
  std::unique_ptr<WindowFrontend> window;
  uint64_t clockMs = 0;  // blink on
};

TEST_P(WindowDrawing, EveryChangeOfTheDisplayReachesTheWindowAndNothingElseMoves) {
  ExpectEveryChangePresented(machine, *window, clockMs);
}

TEST_P(WindowDrawing, AWindowSmallerThanThePictureShowsItsMiddle) {
  // Window managers may ignore the minimum size; the picture stays at its factor, centred.
  SDL_SetWindowMinimumSize(window->Window(), 1, 1);
  SDL_SetWindowSize(window->Window(), 500, 300);
  window->Pump();
  ExpectEveryChangePresented(machine, *window, clockMs);
  EXPECT_EQ(window->PictureRect().x, -70);
  EXPECT_EQ(window->PictureRect().y, -50);
}

INSTANTIATE_TEST_SUITE_P(, WindowDrawing,
                         ::testing::Values(WindowFrontend::Drawing::Surface,
                                           WindowFrontend::Drawing::Renderer),
                         [](const auto& info) {
                           return info.param == WindowFrontend::Drawing::Surface ? "Surface"
                                                                                 : "Renderer";
                         });

TEST_F(HeadlessWindow, AfterAnExposeTheWholeWindowIsDrawnAgain) {
  // The display may have lost what the window held; a surface is then drawn whole again, not
  // just where the screen changed.
  DrawBox(machine);
  window->SetBlinkClock([] { return uint64_t(0); });
  SDL_SetWindowSize(window->Window(), 800, 500);  // bars around the picture
  window->Pump();
  window->PresentNow();
  ASSERT_EQ(window->DrawingUsed(), WindowFrontend::Drawing::Surface);
  ASSERT_EQ(window->PictureRect().x, 80);
  SDL_Surface* surface = SDL_GetWindowSurface(window->Window());
  ASSERT_TRUE(surface) << SDL_GetError();
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  exposed.window.windowID = SDL_GetWindowID(window->Window());
  Push(exposed);
  window->Pump();
  EXPECT_TRUE(window->PresentNow());
  Frame shown, expected;
  std::string error;
  ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
  Render(TakeSnapshot(machine.video), true, expected);
  ExpectWindowShows(shown, *window, expected);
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
    const char* display = std::getenv("DISPLAY");
    std::printf("connected to the X server at %s through SDL's x11 driver\n",
                display ? display : "(DISPLAY unset)");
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
  // A directory of this run's own: another build's test may run at the same time.
  std::string pattern = (std::filesystem::temp_directory_path() / "xvfb-window-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::filesystem::path png = dir / "shot.png";
  std::filesystem::path raw = dir / "shot.raw";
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
  std::filesystem::remove_all(dir);
}

TEST_F(XvfbWindow, DrawsIntoTheWindowSurfaceAndEveryChangeReachesTheScreen) {
  // An X window takes its pixels from shared memory, no GL context behind it; the changes go
  // out as rectangles of the scaled picture.
  EXPECT_EQ(window->DrawingUsed(), WindowFrontend::Drawing::Surface);
  Settle();
  uint64_t clockMs = 0;
  window->SetBlinkClock([&] { return clockMs; });
  EXPECT_GT(window->Scale(), 1);
  ExpectEveryChangePresented(machine, *window, clockMs);
}

TEST_F(XvfbWindow, AltEnterFillsTheScreenAndComesBack) {
  DrawBox(machine);
  window->SetBlinkClock([] { return uint64_t(0); });
  Settle();
  window->PresentNow();
  SDL_Rect screen;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0) << SDL_GetError();
  for (bool fullscreen : {true, false}) {
    SCOPED_TRACE(fullscreen ? "full screen" : "windowed again");
    Push(KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
    Settle();
    window->PresentNow();
    EXPECT_EQ(window->Fullscreen(), fullscreen);
    Frame shown, frame;
    std::string error;
    ASSERT_TRUE(window->ReadWindow(shown, error)) << error;
    if (fullscreen) {
      EXPECT_EQ(shown.width, screen.w);
      EXPECT_EQ(shown.height, screen.h);
    }
    EXPECT_EQ(window->Scale(), WholeScaleOf(shown.width, shown.height));
    Render(TakeSnapshot(machine.video), true, frame);
    ExpectWindowShows(shown, *window, frame);
  }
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
