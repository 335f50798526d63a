// The editor's own screens and its orderly end, in process on a deterministic machine.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/session/startup.h"
#include "editor/session/texts.h"
#include "editor/tests/key_steps.h"
#include "pc/dos_api/dos_calls.h"
#include "song/soundtrack.h"

namespace editor {
namespace {

// Runs the next step each time the program waits for a key with an empty queue.
using Steps = testing::KeySteps;

using testing::AttrAt;
using testing::QuietMachine;
using testing::Row;

struct TitleCase {
  uint8_t useMpu;
  std::string title;
};

class TitleBarTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleBarTest, NamesThePathAndLeavesTheRestDark) {
  pc::Machine machine(QuietMachine());
  Editor editor(machine);
  editor.midiMode.useMpu = GetParam().useMpu;
  SetupTextScreen(editor);

  EXPECT_EQ(machine.video.State().rows, 50);
  EXPECT_FALSE(machine.video.State().CursorVisible());
  std::string expected = GetParam().title;
  expected.resize(58, ' ');
  expected += texts::kMakersNotice;
  expected.resize(80, ' ');
  EXPECT_EQ(Row(machine, 0), expected);
  for (int x = 0; x < 80; ++x) ASSERT_EQ(AttrAt(machine, x, 0), 0x4F) << x;
  for (int y = 1; y < 50; ++y) {
    EXPECT_EQ(Row(machine, y), std::string(80, ' ')) << y;
    for (int x = 0; x < 80; ++x) ASSERT_EQ(AttrAt(machine, x, y), 0x08) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TitleBarTest,
                         ::testing::Values(TitleCase{0, " Sound Blaster AWE32 Notewright V1"},
                                           TitleCase{1, " Roland MPU401 Notewright V1"}));

TEST(NewSong, ResetsTheEditorsAndTheMutes) {
  pc::Machine machine(QuietMachine());
  Editor editor(machine);
  editor.structure.orderTop = 9;
  editor.structure.orderRow = 4;
  editor.structure.orderColumn = 1;
  editor.pattern.octave = 6;
  editor.player.muted.fill(1);
  NewSong(editor);
  EXPECT_EQ(editor.structure.orderTop, 0);
  EXPECT_EQ(editor.structure.orderRow, 0);
  EXPECT_EQ(editor.structure.orderColumn, 0);
  EXPECT_EQ(editor.pattern.octave, 3);
  for (uint8_t muted : editor.player.muted) EXPECT_EQ(muted, 0);
  EXPECT_EQ(editor.soundtrack.header.orderEntry(0), song::kOrderStop);
}

// A pattern block DOS cannot give is the guard's critical error; Esc ends the program through
// the whole orderly shutdown.
TEST(Shutdown, ARefusedPatternBlockEndsTheProgramInOrder) {
  pc::Machine machine(QuietMachine());
  Steps steps;
  machine.SetFrontend(&steps);
  Editor editor(machine);
  pc::InterruptHandler biosClock = machine.vectors.Get(8);
  // As start-up does, so that DOS has memory to give.
  ASSERT_FALSE(
      pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs)
          .carry);
  editor.startVideoMode = pc::kTextMode;
  SetupTextScreen(editor);
  editor.stage = StartupStage::PortReady;
  ASSERT_TRUE(editor.timer.TimerInstall());
  editor.stage = StartupStage::TimerRunning;
  NewSong(editor);
  editor.stage = StartupStage::SongReady;
  ASSERT_FALSE(
      song::AllocatePattern(editor.soundtrack, editor.toolkit.Guard(), machine.memory).failed);

  // Leave DOS no block large enough for a pattern, but enough for the error box.
  ASSERT_FALSE(pc::dos::Allocate(machine.dos, uint16_t(machine.dos.LargestFreeBlock() - 64)).carry);

  steps.Then([](pc::Machine& m) {
    EXPECT_NE(Row(m, 22).find(" Critical Error!"), std::string::npos) << Row(m, 22);
    EXPECT_NE(Row(m, 24).find(" Insufficient memory!"), std::string::npos) << Row(m, 24);
    m.keyboard.Push({0x0D, 0x1C});  // not Esc: ignored
  });
  steps.Then([](pc::Machine& m) {
    EXPECT_NE(Row(m, 22).find(" Critical Error!"), std::string::npos);
    m.keyboard.Push({0x1B, 0x01});
  });
  int exitCode = -1;
  try {
    song::AllocatePattern(editor.soundtrack, editor.toolkit.Guard(), machine.memory);
  } catch (const pc::ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(editor.soundtrack.header.patternCount(), 0);  // the blocks went back to DOS
  EXPECT_EQ(machine.vectors.Get(8), biosClock);
  EXPECT_EQ(machine.pit.Divisor(), 65536u);
  EXPECT_EQ(machine.video.State().rows, 25);
  EXPECT_EQ(Row(machine, 0, 0, 28), "Amber Quarry sends kisses...");
}

// Closing the window while the splash picture waits for its key ends the program in order.
TEST(Shutdown, ClosingTheWindowEndsThroughTheFarewell) {
  pc::Machine machine(QuietMachine());
  Steps steps;
  machine.SetFrontend(&steps);
  Editor editor(machine);
  steps.Then([](pc::Machine& m) { m.RequestClose(); });
  int exitCode = -1;
  try {
    Startup(editor);
  } catch (const pc::ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(machine.video.GetMode(), pc::kTextMode);
  EXPECT_EQ(Row(machine, 0, 0, 28), "Amber Quarry sends kisses...");
}

}  // namespace
}  // namespace editor
