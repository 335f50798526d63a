// The editor in a real X window: its title, read from outside as the desktop reads it (xprop),
// after a load, an edit, an octave change, a move onto a track with another instrument and a
// save. Keys go into the machine's BIOS queue as the window would put them there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "editor/tests/menu_drive.h"
#include "pc/host/run.h"
#include "pc/machine.h"
#include "pc/sdl/tests/x_screen.h"

namespace editor::testing {
namespace {

constexpr const char* kWindowClass = "notewright-title-test";

std::atomic<pc::Machine*> running{nullptr};

int EditorMain(pc::Machine& machine) {
  running = &machine;
  Editor editor(machine);
  Startup(editor);
}

// Waits until the window's title reads `expected` (or 10 s pass) and returns what it read.
std::string TitleOnceItReads(const std::string& expected) {
  std::string title, error;
  unsigned long window = 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (window != 0 || pc::FindXWindowByClass(kWindowClass, window)) {
      if (pc::ReadXWindowTitle(window, title, error) && title == expected) return title;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return title;
}

void Type(const std::vector<pc::BiosKey>& keys) {
  pc::Machine& machine = *running.load();
  for (const pc::BiosKey& key : keys) {
    machine.WithLock([&] { machine.keyboard.Push(key); });
    // One at a time, each taken by the program before the next.
    for (bool queued = true; queued;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      machine.WithLock([&] { queued = machine.keyboard.Available(); });
    }
  }
}

constexpr pc::BiosKey kSpace{' ', 0x39}, kEsc{0x1B, 0x01}, kEnter{0x0D, 0x1C},
    kCtrlEnter{0x0A, 0x1C}, kTab{0x09, 0x0F}, kDown{0x00, 0x50}, kAltX{0x00, 0x2D}, kOne{'1', 0x02},
    kFive{'5', 0x06};

TEST(EditorWindow, TitleFollowsTheSoundtrackAndThePatternEditor) {
  if (!std::getenv("NOTEWRIGHT_XVFB")) GTEST_SKIP() << "runs under xvfb-run (see CMakeLists)";
  if (std::system("command -v xprop >/dev/null && command -v xwininfo >/dev/null") != 0) {
    GTEST_SKIP() << "needs xprop and xwininfo (x11-utils)";
  }
  namespace fs = std::filesystem;
  fs::path directory = fs::temp_directory_path() / ("nw-title-" + std::to_string(getpid()));
  fs::create_directories(directory / "state");
  TrackBytes song = menu_drive::LoopingSong("Two");
  song.Put8(0x553 + 0, 0);   // Grand Piano (Acoustic)
  song.Put8(0x553 + 1, 33);  // Ukulele
  std::ofstream(directory / "SONG.TRK", std::ios::binary) << song.Bytes();
  fs::path before = fs::current_path();
  fs::current_path(directory);
  unsetenv("NOTEWRIGHT_DRIVE");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 1);
  setenv("XDG_STATE_HOME", (directory / "state").c_str(), 1);
  setenv("NOTEWRIGHT_MIDI_OUT", "synth", 1);

  struct Step {
    std::vector<pc::BiosKey> keys;
    const char* title;
  };
  const Step steps[] = {
      {{kSpace}, "UNTITLED.TRK — Notewright"},
      {{kEsc, kEnter, kEnter}, "SONG.TRK — Notewright"},
      {{kCtrlEnter}, "SONG.TRK — Octave 3 · Grand Piano (Acoustic) — Notewright"},
      {{kOne}, "• SONG.TRK — Octave 3 · Grand Piano (Acoustic) — Notewright"},
      {{kTab, kFive}, "• SONG.TRK — Octave 5 · Grand Piano (Acoustic) — Notewright"},
      {{kTab}, "• SONG.TRK — Octave 5 · Ukulele — Notewright"},
      {{kEsc, kEsc, kDown, kEnter, kEnter, kEnter, kEnter}, "SONG.TRK — Notewright"},
  };
  std::thread user([&] {
    while (!running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const Step& step : steps) {
      Type(step.keys);
      EXPECT_EQ(TitleOnceItReads(step.title), step.title);
    }
    Type({kAltX});
  });
  char name[] = "notewright";
  char port[] = "/MIDI330";
  char* argv[] = {name, port, nullptr};
  pc::ProgramInfo info{"notewright", &EditorMain, 0x1A00};
  int status = pc::RunProgram(2, argv, info);
  user.join();
  fs::current_path(before);
  fs::remove_all(directory);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace editor::testing
