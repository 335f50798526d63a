// The guard over the machine's own DOS services: files in a real directory, the real arena.
#include <filesystem>

#include "pc/dos_api/dos_calls.h"
#include "ui/tests/test_support.h"

namespace ui::test {
namespace {

// Runs the guard over the machine's own DOS services, so that the error codes come from a real
// directory and a real memory arena. The constructor first shrinks the program's block to leave
// memory for save areas, then installs the scripted frontend and a shutdown that throws. One test
// checks that a recoverable failure gives its memory back; the other uses up the arena and follows
// a refused window to shutdown.
class RealDosTest : public ::testing::Test {
 protected:
  static pc::MachineConfig Config() {
    pc::MachineConfig config;
    config.dos.directory = ::testing::TempDir();
    config.dos.echoToStdout = false;
    return config;
  }
  RealDosTest() {
    // As each program starts: keep only its own image, so that blocks can be had.
    EXPECT_FALSE(
        pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs)
            .carry);
    machine.SetFrontend(&frontend);
    ui.SetShutdown([] { throw ShutdownCalled{}; });
  }

  // Comes before the toolkit because members are built in this order and the toolkit takes the
  // machine in its constructor.
  pc::Machine machine{Config()};
  ScriptedFrontend frontend;
  UiToolkit ui{machine, ToolkitVariant::Editor};
};

TEST_F(RealDosTest, OpeningAMissingFile) {
  // An earlier run may have left the file behind; removing one that does not exist is no error.
  std::filesystem::remove(std::filesystem::path(::testing::TempDir()) / "NOSUCH.TRK");
  FillBusyScreen(machine);
  std::vector<uint8_t> before = Snapshot(machine);
  uint16_t freeBefore = machine.dos.LargestFreeBlock();
  std::string text;
  frontend.steps.push_back([&](pc::Machine& m) {
    text = TextAt(m, 11, 24, 16);
    m.keyboard.Push(kEnter);
  });
  pc::DosRequest open;
  open.function = pc::DosFunction::Open;
  open.name = "NOSUCH.TRK";
  pc::DosResult result = ui.DosCall(open);
  EXPECT_TRUE(result.carry);
  EXPECT_EQ(result.ErrorCode(), 2);
  EXPECT_EQ(text, " File not found!");
  EXPECT_EQ(Snapshot(machine), before);
  EXPECT_EQ(machine.dos.LargestFreeBlock(), freeBefore) << "the box gave its memory back";
}

TEST_F(RealDosTest, WindowWhenNoMemoryIsLeft) {
  // Take every paragraph there is, directly.
  pc::DosRequest all;
  all.function = pc::DosFunction::Allocate;
  // No real-mode arena has 0xFFFF paragraphs. DOS refuses and reports the largest free block in
  // BX, which the second request then takes whole.
  all.bx = 0xFFFF;
  pc::DosResult refused = machine.dos.Call(all);
  ASSERT_TRUE(refused.carry);
  all.bx = refused.bx;
  ASSERT_FALSE(machine.dos.Call(all).carry);
  // Also proves that the free memory was one block; a second fragment would still be available to
  // the window.
  ASSERT_EQ(machine.dos.LargestFreeBlock(), 0);

  std::string heading, text;
  frontend.steps.push_back([&](pc::Machine& m) {
    heading = TextAt(m, 11, 22, 16);
    text = TextAt(m, 11, 24, 21);
    m.keyboard.Push(kEsc);
  });
  // The request goes through the guard, unlike the direct calls above. The box can get no memory
  // either, and Esc leads to shutdown, so OpenWindow never returns.
  EXPECT_THROW(ui.OpenWindow(20, 5, 30, 6), ShutdownCalled);
  EXPECT_EQ(heading, " Critical Error!");
  EXPECT_EQ(text, " Insufficient memory!");
}

}  // namespace
}  // namespace ui::test
