// The front-end on a pseudo-terminal: what reaches the terminal per frame, and keys typed into
// it reaching the BIOS queue.
#include "pc/term/terminal_frontend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "pc/machine.h"
#include "pc/term/terminal_modes.h"

namespace pc {
namespace {

MachineConfig Quiet() {
  MachineConfig config;
  config.dos.echoToStdout = false;
  return config;
}

// The front-end opens its modes on the slave while the test plays the user on the master: bytes
// written there arrive as keys, and what the front-end draws is read there. When a step fails,
// slave stays -1, which the tests check before they go on.
struct PseudoTerminal {
  PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the test process's controlling one.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
      slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    Resize(80, 50);
  }
  ~PseudoTerminal() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = uint16_t(columns);
    size.ws_row = uint16_t(rows);
    ::ioctl(master, TIOCSWINSZ, &size);
  }
  // What the front-end wrote and nobody read yet.
  std::string Drain() {
    std::string bytes;
    char buffer[65536];
    pollfd wait{master, POLLIN, 0};
    // The output counts as finished once 20 ms pass with nothing to read, so an expected empty
    // result costs that wait too.
    while (::poll(&wait, 1, 20) > 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, size_t(n));
    }
    return bytes;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  int master = -1;
  int slave = -1;
};

class TerminalFrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
    machine.video.SetMode(kTextMode);
    machine.video.LoadFont8x8();
    machine.video.SetCursorShape(0x20, 0);  // hidden
    std::string error;
    ASSERT_TRUE(frontend.Open(error)) << error;
    // The bytes of entering the modes are taken out here, so that a test's first Drain holds only
    // what its own calls wrote.
    entered = pty.Drain();
  }
  void Put(int row, int column, char character) {
    // Written straight into the page's memory: two bytes a cell, the character and then white on
    // blue.
    uint8_t* cell = machine.video.TextPage() + (row * kTextColumns + column) * 2;
    cell[0] = uint8_t(character);
    cell[1] = 0x1F;
  }

  // The order matters: the front-end is given the slave's descriptor as it is built, and being
  // declared later it is destroyed first, while the terminal is still open.
  PseudoTerminal pty;
  Machine machine{Quiet()};
  TerminalFrontend frontend{machine, pty.slave, pty.slave};
  std::string entered;
};

TEST_F(TerminalFrontendTest, AFrameIsOneWriteOfItsChangedCellsAndAStillScreenWritesNothing) {
  EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
  ASSERT_TRUE(frontend.PresentNow());
  EXPECT_EQ(frontend.Writes(), 1u);
  const std::string first = pty.Drain();
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);

  EXPECT_FALSE(frontend.PresentNow());
  EXPECT_EQ(frontend.Writes(), 1u);
  EXPECT_EQ(pty.Drain(), "");

  Put(7, 3, 'A');
  Put(7, 4, 'B');
  Put(30, 70, 'C');
  ASSERT_TRUE(frontend.PresentNow());
  EXPECT_EQ(frontend.Writes(), 2u);
  const std::string frame = pty.Drain();
  EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);
  // Row 7, column 3 is 8;4 counted from 1. B follows A with no move between them, which is why
  // "AB" is found whole.
  EXPECT_NE(frame.find("\x1b[8;4H"), std::string::npos) << frame;
  EXPECT_NE(frame.find("AB"), std::string::npos) << frame;
  EXPECT_NE(frame.find("\x1b[31;71H"), std::string::npos) << frame;
  EXPECT_LT(frame.size(), 80u) << "three cells, not a page";
  EXPECT_EQ(frontend.BytesWritten(), first.size() + frame.size());
}

TEST_F(TerminalFrontendTest, KeysTypedReachTheQueueAndALoneEscIsEscAfterItsWait) {
  struct Case {
    std::string typed;
    uint16_t word;  // scan << 8 | character
  } cases[] = {
      {"a", 0x1E61},
      {"\x1b[A", 0x4800},  // Up: an extended key, character 0
      {"\x1b", 0x011B},    // Esc, once nothing follows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    pty.Type(c.typed);
    // A key that never comes ends the wait through a close request, not a hung test.
    std::atomic<bool> returned{false};
    // Waits up to 200 x 10 ms, 2 seconds, and then asks for a close under the machine's lock, as
    // this is another thread. The wait then ends without a key and the Pop below fails.
    std::thread watchdog([&] {
      for (int i = 0; i < 200 && !returned; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!returned) machine.WithLock([&] { machine.RequestClose(); });
    });
    frontend.WaitForKey(machine);
    returned = true;
    // Joined before any ASSERT can return from the test: destroying a thread that is still
    // joinable ends the whole process.
    watchdog.join();
    BiosKey key;
    ASSERT_TRUE(machine.keyboard.Pop(key)) << "no key within 2 s";
    EXPECT_EQ(key.Word(), c.word);
    EXPECT_FALSE(machine.keyboard.Available());
  }
}

TEST_F(TerminalFrontendTest, AHungUpTerminalEndsTheWaitAsClosingTheWindowDoes) {
  ::close(pty.master);
  // The destructor must not close this number again, since by then it may belong to another file.
  pty.master = -1;
  std::atomic<bool> returned{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !returned; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The watchdog pushes a key here rather than asking for a close, because a close request is
    // the very thing the test expects from the front-end. A key left in the queue shows who ended
    // the wait.
    if (!returned) machine.WithLock([&] { machine.keyboard.Push(BiosKey{'x', 0x2D}); });
  });
  frontend.WaitForKey(machine);
  returned = true;
  watchdog.join();
  EXPECT_TRUE(machine.CloseRequested());
  EXPECT_FALSE(machine.keyboard.Available()) << "the wait only ended by the watchdog's key";
}

TEST_F(TerminalFrontendTest, ATooSmallTerminalShowsTheMessageAndGetsThePageBackWhole) {
  ASSERT_TRUE(frontend.PresentNow());
  pty.Drain();
  pty.Resize(70, 40);  // the kernel sends SIGWINCH to the terminal's group: here, nobody
  ::raise(SIGWINCH);
  machine.keyboard.Clear();
  // The wait sees the change of size; the close request ends it.
  machine.RequestClose();
  frontend.WaitForKey(machine);
  frontend.PresentNow();
  // Holds what both the wait and the frame wrote, so the message is found whichever of them sent
  // it.
  const std::string message = pty.Drain();
  EXPECT_NE(message.find("needs a terminal of 80 x 50"), std::string::npos) << message;
  EXPECT_NE(message.find("this one is 70 x 40"), std::string::npos) << message;

  pty.Resize(80, 50);
  ::raise(SIGWINCH);
  frontend.WaitForKey(machine);
  // The page has not changed since it was first shown, so a new frame here means the message made
  // the front-end forget what the terminal displays.
  ASSERT_TRUE(frontend.PresentNow());
  const std::string page = pty.Drain();
  EXPECT_NE(page.find("\x1b[2J"), std::string::npos) << "drawn whole";
}

TEST_F(TerminalFrontendTest, TheTitleGoesOutWithTheNextFrameOnceAndTheTerminalsOwnComesBack) {
  EXPECT_EQ(entered.rfind("\x1b[22;0t", 0), 0u) << "the terminal's title saved first";
  ASSERT_TRUE(frontend.PresentNow());
  pty.Drain();
  TitleState state;
  // BEL ends the title sequence, so one inside the name would cut the title short and leave the
  // rest to be printed on the page.
  state.document = "SONG\x07.TRK";  // a control character cannot end the sequence early
  state.unsaved = true;
  frontend.TitleChanged(machine, state);
  ASSERT_TRUE(frontend.PresentNow()) << "a new title is a frame of its own on a still screen";
  TitleState shown = state;
  shown.document = "SONG.TRK";
  // The comparison is exact: the frame carries the title and nothing else, with the control
  // character dropped from the name.
  EXPECT_EQ(pty.Drain(), "\x1b]2;" + WindowTitleText(shown) + "\x07");
  EXPECT_FALSE(frontend.PresentNow());
  frontend.ChildStarting(machine);
  EXPECT_NE(pty.Drain().find("\x1b[?1049l\x1b[23;0t"), std::string::npos)
      << "the terminal's own title back after its screen";
  frontend.ChildEnded(machine);
}

TEST_F(TerminalFrontendTest, TheTerminalIsGivenBackAndTakenAgainAroundAChild) {
  frontend.ChildStarting(machine);
  const std::string left = pty.Drain();
  EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(left.find(std::string(KeyboardModesOff())), std::string::npos);
  frontend.ChildEnded(machine);
  EXPECT_NE(pty.Drain().find("\x1b[?1049h"), std::string::npos);
  ASSERT_TRUE(frontend.PresentNow());
  // The contents are the same as before the child, but the alternate screen was left and entered
  // again, so nothing on it can be relied on.
  EXPECT_NE(pty.Drain().find("\x1b[2J"), std::string::npos) << "drawn whole after the child";
}

// A library's message while the page is shown would land in the middle of it: standard error,
// when it is the same terminal, is kept aside and written out once the terminal is the user's.
TEST(TerminalModes, StandardErrorWaitsUntilTheTerminalIsGivenBack) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
  // Text still in the buffer goes to the test's own standard error before the descriptor is
  // pointed at the pseudo-terminal.
  std::fflush(stderr);
  const int ownStderr = ::dup(STDERR_FILENO);
  ASSERT_GE(ownStderr, 0);
  // Take only keeps standard error aside when it is the terminal drawn on, so the test has to make
  // it that one.
  ASSERT_EQ(::dup2(pty.slave, STDERR_FILENO), STDERR_FILENO);
  std::string shown, after;
  {
    TerminalModes modes(pty.slave, pty.slave);
    std::string error;
    // Checked only after GiveBack and without returning early, since a return here would leave
    // standard error on the pseudo-terminal for the tests that follow.
    const bool taken = modes.Take(error);
    std::fputs("a library speaks\n", stderr);
    std::fflush(stderr);
    shown = pty.Drain();
    modes.GiveBack();
    after = pty.Drain();
    EXPECT_TRUE(taken) << error;
  }
  ::dup2(ownStderr, STDERR_FILENO);
  ::close(ownStderr);
  EXPECT_EQ(shown.find("a library speaks"), std::string::npos) << "it was written on the page";
  const size_t leave = after.find("\x1b[?1049l");
  const size_t words = after.find("a library speaks");
  ASSERT_NE(words, std::string::npos) << "it was lost";
  // GiveBack writes the leave sequence first and the kept messages after it. If the sequence is
  // missing, leave is npos, which no position exceeds, so this fails as well.
  EXPECT_GT(words, leave) << "it came before the user's screen was back";
}

}  // namespace
}  // namespace pc
