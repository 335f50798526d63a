// The DOS call guard: the error box, the way back for recoverable codes, the way out for the
// others, and the box's own save area.
#include "ui/tests/test_support.h"

namespace ui::test {
namespace {

// Makes DOS requests fail on purpose, through DosCall over a scripted DOS or by handing a code
// straight to DosFailure, then checks what the user sees and where control goes next. Scripted
// steps run while the error box waits for a key: ReadBox copies the box off the screen, and the
// step queues the key that ends the wait. Recoverable codes come back to the caller; the others
// lead to the shutdown callback, which in most tests throws so that the test regains control.
// Several tests also compare window depth and DOS blocks, which the box must leave as it found
// them.
const std::string kRecoverableHeading =
    " Error occoured while issuing DOS       Press ESC to leave!";
const std::string kFatalHeading = " Critical Error!                        Press ESC to leave!";

// A copy taken while the box is up, since the guard may already have put the old screen back when
// the test makes its checks.
struct BoxSeen {
  std::string heading;
  std::string text;
  bool frame = false;     // double-line frame at (10, 21) to (71, 25)
  bool blinking = false;  // "ESC" (and "Critical") in 0xCF, the rest in 0x4F
};

BoxSeen ReadBox(const pc::Machine& m, bool fatal) {
  BoxSeen box;
  box.heading = TextAt(m, 11, 22, 59);
  // The interior is 60 columns wide, 11 to 70. Trailing blanks are cut so that the expected texts
  // need no padding; an all-blank row gives npos + 1 = 0 and so an empty text.
  std::string third = TextAt(m, 11, 24, 60);
  box.text = third.substr(0, third.find_last_not_of(' ') + 1);
  box.frame = CharAt(m, 10, 21) == 0xC9 && CharAt(m, 71, 21) == 0xBB && CharAt(m, 10, 25) == 0xC8 &&
              CharAt(m, 71, 25) == 0xBC && AttrAt(m, 10, 21) == 0x4F;
  size_t esc = box.heading.find("ESC");
  // The cells on both sides of "ESC" are checked too, so an attribute that starts early or runs on
  // is noticed. In the expected heading "ESC" is at index 46, which is columns 57 to 59. When it
  // is missing, the first test fails and no cell is read from a bogus column.
  box.blinking = esc != std::string::npos && AttrAt(m, 11 + int(esc), 22) == 0xCF &&
                 AttrAt(m, 11 + int(esc) + 2, 22) == 0xCF &&
                 AttrAt(m, 11 + int(esc) - 1, 22) == 0x4F &&
                 AttrAt(m, 11 + int(esc) + 3, 22) == 0x4F && AttrAt(m, 11, 24) == 0x4F &&
                 AttrAt(m, 11, 22) == 0x4F;
  if (fatal) {
    // "Critical" follows one leading blank, so its eight letters are in columns 12 to 19 and
    // column 20 must be back in the plain attribute.
    for (int x = 12; x < 20; ++x) box.blinking = box.blinking && AttrAt(m, x, 22) == 0xCF;
    box.blinking = box.blinking && AttrAt(m, 20, 22) == 0x4F;
  }
  return box;
}

using GuardTest = ToolkitTest;

TEST_F(GuardTest, MissingFileShowsTheBoxAndComesBackWithTheCode) {
  // Only the open request fails. The box can still get its save area, which is why the whole
  // screen can be expected back below.
  dos.failures[0x3D] = 2;
  FillBusyScreen(machine);
  std::vector<uint8_t> before = Snapshot(machine);
  BoxSeen box;
  frontend.steps.push_back([&](pc::Machine& m) {
    box = ReadBox(m, false);
    // Not Esc, although the heading asks for it: a recoverable box closes on any key.
    m.keyboard.Push(Char('q'));  // any key
  });
  pc::DosRequest open;
  open.function = pc::DosFunction::Open;
  open.name = "MISSING.TRK";
  pc::DosResult result = ui.DosCall(open);
  // The caller still gets the failed result after the box has closed, so it has to handle the
  // error itself.
  EXPECT_TRUE(result.carry);
  EXPECT_EQ(result.ax, 2);
  EXPECT_EQ(box.heading, kRecoverableHeading);
  EXPECT_EQ(box.text, " File not found!");
  EXPECT_TRUE(box.frame);
  EXPECT_TRUE(box.blinking);
  EXPECT_EQ(Snapshot(machine), before);
  EXPECT_EQ(ui.Windows().depth, 0);
  EXPECT_TRUE(dos.blocks.empty());
}

TEST_F(GuardTest, SuccessIsInvisible) {
  FillBusyScreen(machine);
  std::vector<uint8_t> before = Snapshot(machine);
  pc::DosRequest allocate;
  allocate.function = pc::DosFunction::Allocate;
  allocate.bx = 10;
  pc::DosResult result = ui.DosCall(allocate);
  EXPECT_FALSE(result.carry);
  EXPECT_EQ(result.ax, 0x3000);
  EXPECT_EQ(Snapshot(machine), before);
  // One request in all: the guard passes the call on once and asks for no save area of its own
  // when nothing failed.
  EXPECT_EQ(dos.Count(0x48), 1);
}

TEST_F(GuardTest, FatalBoxWaitsForEscThenShutsDown) {
  dos.failures[0x3F] = 8;
  FillBusyScreen(machine);
  std::vector<uint8_t> before = Snapshot(machine);
  BoxSeen first, afterOtherKeys;
  bool boxClosedAtShutdown = false;
  frontend.steps.push_back([&](pc::Machine& m) {
    first = ReadBox(m, true);
    // None of these four may end the wait. The second step gets its turn only when they have been
    // used up, so it sees whether the box survived them.
    Push(m, {Char('y'), kEnter, kDown, Char(' ')});
  });
  frontend.steps.push_back([&](pc::Machine& m) {
    afterOtherKeys = ReadBox(m, true);
    m.keyboard.Push(kEsc);
  });
  ui.SetShutdown([&] {
    // Compared inside the callback because the order matters: the box must be off the screen
    // before shutdown starts, not merely by the end of the test.
    boxClosedAtShutdown = Snapshot(machine) == before;
    throw ShutdownCalled{};
  });
  pc::DosRequest read;
  read.function = pc::DosFunction::Read;
  EXPECT_THROW(ui.DosCall(read), ShutdownCalled);
  EXPECT_EQ(first.heading, kFatalHeading);
  EXPECT_EQ(first.text, " Insufficient memory!");
  EXPECT_TRUE(first.frame);
  EXPECT_TRUE(first.blinking);
  EXPECT_EQ(afterOtherKeys.heading, kFatalHeading) << "keys other than Esc do nothing";
  EXPECT_TRUE(boxClosedAtShutdown);
  // An empty queue shows that the ignored keys were read and dropped and did not stay behind for
  // the next reader.
  EXPECT_FALSE(machine.keyboard.Available());
}

TEST_F(GuardTest, EveryCodeGoesOneWayOrTheOther) {
  struct Case {
    uint16_t code;
    const char* text;
    bool recoverable;
  };
  const Case cases[] = {
      {0, " *not used*", false},
      {1, " Invalid function number!", false},
      {2, " File not found!", true},
      {3, " Path not found!", true},
      {4, " Too many open files!", false},
      {5, " Access denied!", false},
      {10, " Invalid environment!", false},
      {14, " *not used*", false},
      {15, " Invalid drive specified!", true},
      {18, " No more matching files", true},
      {19, " Attempted write on write protected disk!", true},
      {20, " Unknown unit ID", false},
      {21, " Disk drive not ready!", true},
      {22, " Unknown command!", false},
      {23, " Disk data error (CRC error)!", true},
      {24, " Bad request structure length!", false},
      {25, " Disk seek error!", true},
      {26, " Unknown disk media type!", false},
      {28, " Printer out of paper!", true},
      {30, " Read falut!", true},
      {31, " General failure!", false},
      {32, " Unknown error!", false},
      {0x53, " Unknown error!", false},
  };
  // All cases share one toolkit, so each must leave the window depth at 0 for the next. The last
  // two codes, 32 and 0x53, lie past the 32-entry table and must give the fatal "Unknown error!".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    BoxSeen box;
    frontend.steps.push_back([&](pc::Machine& m) {
      box = ReadBox(m, !c.recoverable);
      m.keyboard.Push(kEsc);
    });
    bool shutDown = false;
    // A fatal code never returns from DosFailure, so the exception is what tells the two ways
    // apart.
    try {
      ui.DosFailure(c.code);
    } catch (const ShutdownCalled&) {
      shutDown = true;
    }
    EXPECT_EQ(shutDown, !c.recoverable);
    EXPECT_EQ(box.heading, c.recoverable ? kRecoverableHeading : kFatalHeading);
    EXPECT_EQ(box.text, c.text);
    EXPECT_TRUE(box.blinking);
    EXPECT_EQ(ui.Windows().depth, 0);
  }
  // All 32 codes of the table, through the same path: exactly fourteen come back.
  int recoverable = 0;
  for (uint16_t code = 0; code < 32; ++code) {
    // Esc closes both kinds of box, so the loop needs no knowledge of which kind a code opens.
    machine.keyboard.Push(kEsc);
    try {
      ui.DosFailure(code);
      ++recoverable;
    } catch (const ShutdownCalled&) {
    }
  }
  EXPECT_EQ(recoverable, 14);
}

TEST_F(GuardTest, ShutdownThatReturnsEndsThroughDos) {
  // Replaces the throwing callback by one that simply returns. DosFailure must not return to its
  // caller even then, so it ends the program with the guard's own exit code.
  ui.SetShutdown([] {});
  machine.keyboard.Push(kEsc);
  try {
    ui.DosFailure(6);
    FAIL() << "a fatal failure came back";
  } catch (const Terminated& end) {
    EXPECT_EQ(end.code, kGuardExitCode);
  }
}

TEST_F(GuardTest, FatalFailureDuringShutdownDoesNotStartItAgain) {
  int shutdowns = 0;
  ui.SetShutdown([&] {
    // The count is the real check here. Terminated alone proves little, because a shutdown that
    // returns ends that way as well.
    ++shutdowns;
    ui.DosFailure(9);  // releasing memory on the way out fails as well
  });
  // This one Esc answers the box for code 7, which lets the guard reach the callback.
  machine.keyboard.Push(kEsc);
  EXPECT_THROW(ui.DosFailure(7), Terminated);
  EXPECT_EQ(shutdowns, 1);
}

TEST_F(GuardTest, BoxWithoutItsOwnSaveAreaStillShowsAndEnds) {
  struct Case {
    const char* name;
    uint8_t function;  // the caller's request that fails
    uint16_t code;
  };
  const Case cases[] = {
      {"memory request of a window", 0x48, 8},
      {"missing file while memory is gone", 0x3D, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Allocation fails in both cases, so the box cannot save what it covers. In the first case
    // both entries have the key 0x48, and both carry 8, so it does not matter which is kept.
    dos.failures = {{0x48, 8}, {c.function, c.code}};
    // The fake DOS is shared by both cases, and the totals below are per case.
    dos.calls.clear();
    BoxSeen box;
    frontend.steps.push_back([&](pc::Machine& m) {
      // Read as a fatal box even for the missing file: code 2 would be recoverable, but the box's
      // own refused request turns the failure into code 8.
      box = ReadBox(m, true);
      m.keyboard.Push(kEsc);
    });
    pc::DosRequest request;
    request.function = pc::DosFunction(c.function);
    request.bx = 4;
    EXPECT_THROW(ui.DosCall(request), ShutdownCalled);
    EXPECT_EQ(box.heading, kFatalHeading);
    EXPECT_EQ(box.text, " Insufficient memory!");
    // The caller's request and one for the box: the guard never called itself.
    EXPECT_EQ(dos.calls.size(), 2u);
    // In the first case the caller's request and the box's are both allocations, giving 2; in the
    // second the caller's is an open, giving 1.
    EXPECT_EQ(dos.Count(0x48), c.function == 0x48 ? 2 : 1);
    EXPECT_EQ(ui.Windows().depth, 0);
  }
}

TEST_F(GuardTest, WindowWhoseSaveAreaIsRefusedKeepsTheStackBalanced) {
  FillBusyScreen(machine);
  ui.OpenWindow(0, 0, 5, 2);
  // Opening only saves and draws nothing, so this is still the screen that closing the first
  // window must bring back.
  std::vector<uint8_t> underFirst = Snapshot(machine);
  // Fails a single request, so the error box that follows can get its own save area and close
  // without a trace.
  dos.failOnce[0x48] = 16;  // an unlikely recoverable answer to a memory request
  machine.keyboard.Push(Char('k'));
  ui.OpenWindow(30, 5, 5, 2);
  // The refused window counts all the same. Otherwise the caller's matching CloseWindow would pop
  // the first window instead.
  EXPECT_EQ(ui.Windows().depth, 2);
  ui.DrawFrame(30, 5, 5, 2, 0, 0x70);
  ui.CloseWindow();  // nothing saved, so nothing restored: but the box popped is its own
  EXPECT_EQ(ui.Windows().depth, 1);
  EXPECT_EQ(CharAt(machine, 30, 5), 0xDA);
  ui.DrawFrame(0, 0, 5, 2, 0, 0x70);
  ui.CloseWindow();
  EXPECT_EQ(ui.Windows().depth, 0);
  // The saved rectangle is three cells larger than the interior each way, for border and shadow: 5
  // x 2 inside makes the 8 x 5 cells compared here.
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(CharAt(machine, x, y), underFirst[CellOffset(x, y)]) << x << "," << y;
      EXPECT_EQ(AttrAt(machine, x, y), underFirst[CellOffset(x, y) + 1]) << x << "," << y;
    }
  }
  EXPECT_TRUE(dos.blocks.empty());
}

TEST_F(GuardTest, ErrorBoxWithFifteenBoxesOpen) {
  FillBusyScreen(machine);
  std::vector<uint8_t> beforeLast;
  for (int i = 0; i < kMaxWindows; ++i) {
    if (i == kMaxWindows - 1) beforeLast = Snapshot(machine);
    // Boxes three rows apart put several of them under the error box at rows 21 to 25, each in its
    // own attribute so that a mixed-up layer shows.
    ui.OpenWindow(i, i * 3, 20, 1);
    ui.DrawFrame(i, i * 3, 20, 1, 0, uint8_t(0x20 + i));
  }
  std::vector<uint8_t> withAll = Snapshot(machine);
  BoxSeen box;
  frontend.steps.push_back([&](pc::Machine& m) {
    box = ReadBox(m, false);
    m.keyboard.Push(kEnter);
  });
  // The window stack is full, so the error box cannot be a sixteenth entry. It needs a save area
  // outside the stack, and the depth must not move.
  ui.DosFailure(21);
  EXPECT_EQ(box.text, " Disk drive not ready!");
  EXPECT_EQ(Snapshot(machine), withAll) << "the error box restored what it covered";
  EXPECT_EQ(ui.Windows().depth, kMaxWindows);
  ui.CloseWindow();
  EXPECT_EQ(Snapshot(machine), beforeLast) << "the caller's fifteenth box is still its own";
}

}  // namespace
}  // namespace ui::test
