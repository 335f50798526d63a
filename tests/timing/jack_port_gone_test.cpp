// The JACK client the editor's music goes to ends in the middle of the song and comes back (a
// synthesizer quit and started again): the message line says so, the music plays on, and the
// new client hears the rest with the instrument sent anew and no note left sounding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "editor/editor.h"
#include "editor/playback.h"
#include "tests/timing/jack_editor_rig.h"
#include "ui/tests/test_support.h"

namespace timing {
namespace {

using Receiver = testsupport::JackReceiver;

std::string MessageLine(const pc::Machine& machine) {
  return ui::test::TextAt(machine, 3, 2, 29);
}

// Plays interrupts until the message line reads `words` (false after about 8 s of them).
bool PlayUntilSaid(pc::Machine& machine, const std::string& words) {
  for (int tick = 0; tick < 300; ++tick) {
    bool said = false;
    machine.WithLock([&] { said = MessageLine(machine) == words; });
    if (said) return true;
    PlayTicks(machine, 1);
  }
  return false;
}

TEST(JackPortGone, TheMusicPlaysOnAndReachesTheClientWhenItComesBack) {
  if (!testsupport::JackTestServer::Installed()) GTEST_SKIP() << "jackd is not installed";
  testsupport::JackTestServer server;
  std::string error;
  ASSERT_TRUE(server.Start("nwoutgone" + std::to_string(getpid()), 256, error)) << error;
  Receiver synth;
  ASSERT_TRUE(synth.OpenWithin("synth", 10)) << "jackd did not come up";

  pc::MachineConfig config;
  config.dos.echoToStdout = false;
  pc::HostSession session(std::move(config), nullptr);
  session.StartDevices(JackMidiOptions("jack:synth:in"));
  pc::Machine& machine = session.machine();
  ui::test::ScriptedFrontend frontend;
  machine.SetFrontend(&frontend);
  {
    editor::Editor editor(machine);
    ASSERT_TRUE(StartEditorWithRowSong(editor));
    editor::StartPlayback(editor, 0, 1);
    PlayTicks(machine, 20);
    ASSERT_TRUE(synth.WaitForNoteOn(5));

    // The synthesizer quits with notes sounding.
    synth.Close();
    const uint16_t rowWhenGone = editor.player.row;
    ASSERT_TRUE(PlayUntilSaid(machine, "MIDI out gone, music plays on"));
    EXPECT_TRUE(editor.player.Playing());
    EXPECT_NE(editor.player.row, rowWhenGone) << "the music stopped with its destination";

    // It starts again under the same name.
    synth.Reset();
    ASSERT_TRUE(synth.OpenWithin("synth", 10));
    ASSERT_TRUE(PlayUntilSaid(machine, std::string("MIDI out back").append(16, ' ')));
    PlayTicks(machine, 20);
    EXPECT_TRUE(synth.WaitForNoteOn(5)) << "the music did not reach the client that came back";
    editor.player.Stop();
    ASSERT_TRUE(synth.WaitCycles(8));

    // It is told the instrument again. (The notes of the interrupt in which it came back may
    // reach it before that, on the instrument it starts with.)
    int program = -1, lastNote = -1;
    for (int i = 0; i < synth.Count(); ++i) {
      const int kind = synth.At(i).bytes[0] & 0xF0;
      if (kind == 0xC0 && program < 0) program = i;
      if (kind == 0x90 && synth.At(i).bytes[2] != 0) lastNote = i;
    }
    EXPECT_GE(program, 0) << "the client that came back never heard the instrument";
    EXPECT_GT(lastNote, program);
    EXPECT_TRUE(Sounding(synth).empty()) << "a note was left sounding";
    editor.timer.TimerRemove();
  }
  machine.SetFrontend(nullptr);
  session.Stop();
}

}  // namespace
}  // namespace timing
