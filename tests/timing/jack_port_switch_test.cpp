// The ports window moves the editor's music from one JACK client to another while it plays:
// the first hears every note it was given end, the second takes over at the same place with
// the instrument sent anew, and the choice is remembered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor/editor.h"
#include "editor/playback.h"
#include "editor/structure/structure_loop.h"
#include "tests/timing/jack_editor_rig.h"
#include "ui/tests/test_support.h"

namespace timing {
namespace {

namespace fs = std::filesystem;
using Receiver = testsupport::JackReceiver;

// The mask drops the channel, so a program change on any of the sixteen counts: 0xC0 and 0xC5 both
// match.
bool ProgramChangeAmong(const Receiver& receiver) {
  for (int i = 0; i < receiver.Count(); ++i)
    if ((receiver.At(i).bytes[0] & 0xF0) == 0xC0) return true;
  return false;
}

TEST(JackPortSwitch, TheWindowMovesThePlayingMusicToTheChosenClient) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwportswin" + std::to_string(getpid()), 256, error)) << error;
  Receiver first, second;
  ASSERT_TRUE(first.OpenWithin("first", 10)) << "jackd did not come up";
  ASSERT_TRUE(second.OpenWithin("second", 10));

  // A configuration directory of this process's own, emptied first, so the ports file read at the
  // end can only come from this run.
  const fs::path home = fs::temp_directory_path() / ("nw-portswin-" + std::to_string(getpid()));
  fs::remove_all(home);
  pc::MachineConfig config;
  config.dos.echoToStdout = false;
  config.dos.environment = {"XDG_CONFIG_HOME=" + home.string()};
  pc::HostSession session(std::move(config), nullptr);
  session.StartDevices(JackMidiOptions("jack:first:in"));
  pc::Machine& machine = session.machine();
  ASSERT_NE(session.sound()->Ports(), nullptr);
  machine.portChooser = session.sound()->Ports();
  ui::test::ScriptedFrontend frontend;
  machine.SetFrontend(&frontend);

  {
    editor::Editor editor(machine);
    ASSERT_TRUE(StartEditorWithRowSong(editor));

    editor::StartPlayback(editor, 0, 1);
    PlayTicks(machine, 40);
    ASSERT_TRUE(first.WaitForNoteOn(5));
    const uint16_t row = editor.player.row;

    // Shift+P; the bar goes down to the second client's port, and Enter takes it.
    frontend.steps.push_back([](pc::Machine& m) {
      // Finds both rows on the screen instead of assuming the list's order: the bar by its
      // attribute 0x7F, the target by its text. With the bar on row 28 and the target on row 30,
      // two Downs go ahead of Enter.
      int bar = -1, target = -1;
      for (int y = 27; y < 44; ++y) {
        if (ui::test::AttrAt(m, 30, y) == 0x7F) bar = y;
        if (ui::test::TextAt(m, 9, y, 62).find("second:in") != std::string::npos) target = y;
      }
      // A failed assertion here leaves only this lambda, with no key pushed.
      ASSERT_GE(bar, 0);
      ASSERT_GT(target, bar);
      for (int i = bar; i < target; ++i) m.keyboard.Push(ui::test::kDown);
      m.keyboard.Push(ui::test::kEnter);
    });
    ASSERT_TRUE(editor::StructureKey(editor, {'P', 0x19}));
    // The step was queued before the key was handled; an empty queue shows that the window really
    // asked for input and ran it.
    ASSERT_TRUE(frontend.steps.empty());
    EXPECT_TRUE(editor.player.Playing());
    EXPECT_EQ(editor.player.row, row);

    // Messages already on their way get eight cycles to arrive before the count is taken; a late
    // one would otherwise look like music still going to the first client.
    ASSERT_TRUE(first.WaitCycles(8));
    const int firstCount = first.Count();
    second.Reset();
    PlayTicks(machine, 40);
    ASSERT_TRUE(second.WaitForNoteOn(5));
    ASSERT_TRUE(second.WaitCycles(8));
    // Stopping comes before the last wait, so the final note-offs are in when the sounding notes
    // are checked.
    editor.player.Stop();
    ASSERT_TRUE(second.WaitCycles(8));

    EXPECT_EQ(first.Count(), firstCount) << "the first client still hears the music";
    EXPECT_TRUE(Sounding(first).empty()) << "a note was left sounding on the first client";
    EXPECT_TRUE(ProgramChangeAmong(second)) << "the second client never heard the instrument";
    EXPECT_TRUE(Sounding(second).empty());
    // Compares rows alone, so the song must not wrap to an earlier row within these ticks.
    EXPECT_GT(editor.player.row, row);
    editor.timer.TimerRemove();
  }
  std::ifstream file(home / "notewright" / "ports");
  std::string text((std::istreambuf_iterator<char>(file)), {});
  // The newline in front makes `out=` start a line, so a longer key ending in those letters does
  // not match.
  EXPECT_NE(text.find("\nout=jack:second:in\n"), std::string::npos) << text;
  // The chooser belongs to the session's sound, so the machine lets go of it before the session
  // stops.
  machine.portChooser = nullptr;
  machine.SetFrontend(nullptr);
  session.Stop();
  fs::remove_all(home);
}

}  // namespace
}  // namespace timing
