// A program that ends early in the window keeps its last text screen up until the user has
// read it: a key (or the window's close) ends the run, not the program's end alone.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "pc/dos_api/dos_calls.h"
#include "pc/host/run.h"
#include "pc/machine.h"

namespace pc {
namespace {

int endStatus = 0;

int PrintAndEnd(Machine& machine) {
  dos::Print(machine.dos, "Error while initializing MPU401!\r\n$");
  return endStatus;
}

// RunProgram on this thread; another pushes the key or closes the window after `delay` and
// records whether the run was still going then.
struct Outcome {
  bool wasRunning = false;
  int status = -1;
};

Outcome RunThenTouch(int status, SDL_EventType touch) {
  endStatus = status;
  std::atomic<bool> done{false};
  Outcome run;
  std::thread user([&] {
    // A failed end must still be waiting after 0.8 s; an orderly one ends by itself, which on a
    // loaded machine may take longer to come than that: up to 10 s are given.
    auto limit =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(status == 0 ? 10000 : 800);
    while (!done.load() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.wasRunning = !done.load();
    SDL_Event event{};
    if (touch == SDL_KEYDOWN) {
      event.type = SDL_KEYDOWN;
      event.key.state = SDL_PRESSED;
      event.key.keysym.sym = SDLK_SPACE;
      event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    } else {
      event.type = SDL_QUIT;
    }
    SDL_PushEvent(&event);
  });
  char name[] = "early_end";
  char* argv[] = {name, nullptr};
  ProgramInfo info{"EARLY", &PrintAndEnd, 0x1000, false};
  run.status = RunProgram(1, argv, info);
  done = true;
  user.join();
  return run;
}

class EarlyEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("NOTEWRIGHT_XVFB")) GTEST_SKIP() << "runs under xvfb-run (see CMakeLists)";
    unsetenv("NOTEWRIGHT_DRIVE");
    // The window must be a real one on the X server, not SDL's offscreen stand-in: a dummy
    // video driver left in the environment would let every test here pass without a window.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string used = driver ? driver : "none";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_EQ(used, "x11");
    const char* display = std::getenv("DISPLAY");
    std::printf("connected to the X server at %s through SDL's x11 driver\n",
                display ? display : "(DISPLAY unset)");
  }
};

TEST_F(EarlyEnd, FailedEndWaitsForAKeyOrTheClose) {
  for (SDL_EventType touch : {SDL_KEYDOWN, SDL_QUIT}) {
    SCOPED_TRACE(touch == SDL_KEYDOWN ? "key" : "close");
    Outcome run = RunThenTouch(1, touch);
    EXPECT_TRUE(run.wasRunning);
    EXPECT_EQ(run.status, 1);
  }
}

TEST_F(EarlyEnd, OrderlyEndClosesTheWindowAtOnce) {
  Outcome run = RunThenTouch(0, SDL_KEYDOWN);
  EXPECT_FALSE(run.wasRunning);
  EXPECT_EQ(run.status, 0);
}

bool farewellSaid = false;
std::atomic<bool> waitingForKeys{false};

int WaitForKeysForever(Machine& machine) {
  machine.SetCloseHandler([] { farewellSaid = true; });
  waitingForKeys = true;
  for (;;) machine.ReadKey();
}

// SIGTERM (or SIGHUP, or Ctrl+C in its terminal) ends a program in the window as closing the
// window does: through the program's own orderly end, with the shell's status for the signal.
TEST_F(EarlyEnd, SigtermEndsThroughTheOrderlyEnd) {
  farewellSaid = false;
  waitingForKeys = false;
  // The signal comes once the program runs and waits for its keys, however long the window
  // took to open.
  std::thread sender([] {
    while (!waitingForKeys.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(::getpid(), SIGTERM);
  });
  char name[] = "sigterm";
  char* argv[] = {name, nullptr};
  ProgramInfo info{"SIGTERM", &WaitForKeysForever, 0x1000, false};
  int status = RunProgram(1, argv, info);
  sender.join();
  EXPECT_TRUE(farewellSaid);
  EXPECT_EQ(status, 128 + SIGTERM);
}

}  // namespace
}  // namespace pc
